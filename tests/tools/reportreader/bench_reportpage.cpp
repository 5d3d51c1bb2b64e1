// Benchmark, not a test: writes the HTML page of a check report holding
// 20 MB of blocks with `reportreader --html` and, to compare, only reads the
// same report with `reportreader --list`, in turn, 5 times each, each in a
// fresh process. Prints the median times and their spread, the peak memory
// (the kernel's high-water mark of the resident set), also as a multiple of
// the block bytes, and the page's size. The report's kind:
//   mixed     a mix like a check's: a setup, a PNG screenshot, binary waveforms
//   waveform  one waveform of that many bytes of numbers as text, plotted
//   markers   that many small blocks all of one marker, named one by one
//
//   bench_reportpage [bytes] [runs] [kind]   (from the build folder, LD_LIBRARY_PATH=lib)
//   bench_reportpage --write kind bytes FILE  only writes such a report

#include "tests/common/testpicture.h"
#include "tests/tools/reportreader/checklog.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <spawn.h>

#ifndef REPORTREADER
#error "REPORTREADER must name the report reader program"
#endif

extern char **environ;

namespace {

constexpr int WaveformBytes = 1 << 20;

// Deterministic noise, so every run reads the same report.
QByteArray noise(int size, quint64 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char &byte : bytes) {
        seed ^= seed << 13;
        seed ^= seed >> 7;
        seed ^= seed << 17;
        byte = char(seed >> 32);
    }
    return bytes;
}

// One waveform read as text, numbers separated by commas.
ReportContent waveformReport(qint64 bytes)
{
    CheckLog log;
    log.choose(QStringLiteral("TCPIP::127.0.1.20::INSTR"),
               QStringLiteral("TEKTRONIX,MSO58LP,C048213,CF:91.1CT FV:1.44.3.433"));
    QByteArray numbers;
    numbers.reserve(int(bytes) + 16);
    for (quint64 i = 0; numbers.size() < bytes; ++i)
        numbers += QByteArray::number(double(i % 1000) / 250.0 - 2.0, 'f', 3) + ',';
    log.call("get_waveform");
    log.write("CURVE?");
    log.read(numbers);
    return log.content;
}

// count blocks of one marker, as a DSO that answers in many small blocks
// would leave them.
ReportContent markerReport(qint64 count)
{
    ReportContent content;
    content.lines.append(QStringLiteral("DEBUG: :0 - blocks"));
    for (qint64 i = 0; i < count; ++i) {
        content.markers.append(QStringLiteral("DATA_RECEIVED_1"));
        content.blobs.append(QByteArray::number(i) + QByteArray(60, '\x01'));
    }
    return content;
}

ReportContent bigReport(qint64 bytes)
{
    CheckLog log;
    log.setting(QStringLiteral("/usr/lib/x86_64-linux-gnu/tarvik/libvisa.so"),
                QStringLiteral("5f3a9c"));
    const QString resource = QStringLiteral("TCPIP::127.0.1.20::INSTR");
    log.choose(resource, QStringLiteral("TEKTRONIX,MSO58LP,C048213,CF:91.1CT FV:1.44.3.433"));
    QByteArray setup;
    while (setup.size() < 200000)
        setup += ":CH1:SCALE 1.0E+0;:CH1:POSITION 0.0E+0;:HORIZONTAL:SCALE 4.0E-6\n";
    log.call("load_setup");
    log.write("*LRN?");
    log.read(setup);
    log.call("send_setup");
    log.write(setup);
    log.call("get_screenshot");
    log.write("FILESystem:READFile \"C:/screen.png\"");
    log.read(pngPicture(QSize(1280, 800)));
    qint64 total = 2 * setup.size() + log.content.blobs.last().size();
    for (quint64 seed = 1; total < bytes; ++seed) {
        log.call("get_waveform");
        log.write("CURVE?");
        log.read(noise(WaveformBytes, seed));
        total += WaveformBytes;
    }
    return log.content;
}

struct Run
{
    double seconds = 0.0;
    qint64 peakKiB = 0;
};

bool runReader(const QStringList &options, Run *run)
{
    const QByteArray program = QFile::encodeName(QStringLiteral(REPORTREADER));
    QVector<QByteArray> encoded{program};
    for (const QString &option : options)
        encoded.append(QFile::encodeName(option));
    QVector<char *> arguments;
    for (QByteArray &argument : encoded)
        arguments.append(argument.data());
    arguments.append(nullptr);
    QElapsedTimer clock;
    clock.start();
    pid_t child = 0;
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
    const int spawned =
        posix_spawn(&child, program.constData(), &quiet, nullptr, arguments.data(), environ);
    posix_spawn_file_actions_destroy(&quiet);
    if (spawned != 0)
        return false;
    int status = 0;
    rusage usage{};
    if (wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return false;
    run->seconds = clock.nsecsElapsed() / 1e9;
    run->peakKiB = usage.ru_maxrss;
    return true;
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    const bool writeOnly = argc == 5 && QByteArray(argv[1]) == "--write";
    const int first = writeOnly ? 2 : 1;
    const QByteArray kind =
        writeOnly ? QByteArray(argv[2]) : QByteArray(argc > 3 ? argv[3] : "mixed");
    const qint64 bytes = argc > first + (writeOnly ? 1 : 0)
                             ? QByteArray(argv[writeOnly ? 3 : 1]).toLongLong()
                             : 20 * 1000 * 1000;
    const int runs = !writeOnly && argc > 2 ? qMax(1, QByteArray(argv[2]).toInt()) : 5;

    QTemporaryDir dir;
    const QString report =
        writeOnly ? QString::fromLocal8Bit(argv[4]) : dir.filePath(QStringLiteral("big.rpt"));
    const ReportContent content = kind == "waveform"  ? waveformReport(bytes)
                                  : kind == "markers" ? markerReport(bytes)
                                                      : bigReport(bytes);
    qint64 blockBytes = 0;
    for (const QByteArray &blob : content.blobs)
        blockBytes += blob.size();
    QFile file(report);
    if (!file.open(QIODevice::WriteOnly) || !ReportWriter::write(content, &file)) {
        std::fprintf(stderr, "cannot write the report\n");
        return 1;
    }
    file.close();
    if (writeOnly)
        return 0;

    const QString page = dir.filePath(QStringLiteral("big.html"));
    const QStringList modes[] = {{QStringLiteral("--html"), QStringLiteral("-o"), page, report},
                                 {QStringLiteral("--list"), report}};
    QVector<Run> results[2];
    for (int i = 0; i < runs; ++i) {
        for (int m = 0; m < 2; ++m) {
            Run run;
            if (!runReader(modes[m], &run)) {
                std::fprintf(stderr, "reportreader %s failed\n", qPrintable(modes[m].first()));
                return 1;
            }
            results[m].append(run);
        }
    }
    std::printf("report: %lld bytes of %d blocks, %lld bytes on disk; %d runs each\n", blockBytes,
                int(content.blobs.size()), QFileInfo(report).size(), runs);
    for (int m = 0; m < 2; ++m) {
        QVector<Run> &sorted = results[m];
        std::sort(sorted.begin(), sorted.end(),
                  [](const Run &a, const Run &b) { return a.seconds < b.seconds; });
        qint64 peak = 0;
        for (const Run &run : sorted)
            peak = qMax(peak, run.peakKiB);
        std::printf(
            "reportreader %-6s median %.2f s (%.2f to %.2f s); peak memory %.1f MiB, "
            "%.2fx the block bytes\n",
            qPrintable(modes[m].first()), sorted.at(sorted.size() / 2).seconds,
            sorted.first().seconds, sorted.last().seconds, peak / 1024.0,
            peak * 1024.0 / double(blockBytes));
    }
    std::printf("page: %lld bytes\n", QFileInfo(page).size());
    return 0;
}
