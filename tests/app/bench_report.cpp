// Benchmark, not a test: writes a check report holding 20 MB of blocks (a mix
// like a check's: setup text, a PNG and a BMP screenshot, waveforms) with
// CheckLogger::writeReport, the same report the way it was written before it
// was streamed (the whole QJsonDocument, then qCompress), and compresses the
// same JSON alone with zlib at level 9 into fresh memory. Prints each one's
// rate over the JSON bytes (median and spread of the runs), its ratio to zlib
// alone, and the peak memory that writing adds to a process already holding
// the blocks.
//
//   bench_report [bytes] [runs]
//
// Every measurement runs in a fresh child process of this program, so one
// run's allocations cannot hide or inflate the next one's peak; the peak is
// the kernel's high-water mark of the resident set (VmHWM), reset once the
// blocks are in memory. The runs take the three in turn, so a busy machine
// slows them alike.

#include "app/checklogger.h"
#include "tests/app/qtreport.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <memory>
#include <vector>

namespace {

constexpr int ChildBoundMs = 600000;
const QString ChildFlag = QStringLiteral("--child");

// What a child measures, by the name its parent passes; zlib alone first, as
// the others' ratios are to it.
struct Mode
{
    const char *name;
    const char *title;
};
const Mode Modes[] = {
    {"zlib", "zlib level 9 of the JSON alone, to memory"},
    {"document", "QJsonDocument + qCompress, to a file"},
    {"writer", "CheckLogger::writeReport, to a file"},
};

// One measurement, as a child prints it on its last line.
struct Measurement
{
    double seconds = 0.0;
    qint64 jsonBytes = 0;
    qint64 peakGrowthBytes = 0;
};

// Deterministic noise, so every child collects the same blocks.
class Noise
{
public:
    quint8 next()
    {
        m_state ^= m_state << 13;
        m_state ^= m_state >> 7;
        m_state ^= m_state << 17;
        return quint8(m_state >> 32);
    }

private:
    quint64 m_state = 0x9E3779B97F4A7C15ull;
};

QByteArray setupText(int size)
{
    QByteArray text;
    for (int n = 0; text.size() < size; ++n)
        text += ":CHANNEL" + QByteArray::number(n % 4 + 1) + ":SCALE " +
                QByteArray::number(0.001 * (n % 97), 'e', 3) + ";OFFSET " +
                QByteArray::number(n % 13) + ";\n";
    text.truncate(size);
    return text;
}

QByteArray compressedPicture(int size, Noise &noise)
{
    QByteArray picture(size, Qt::Uninitialized);
    for (char &byte : picture)
        byte = char(noise.next());
    return picture;
}

// A 24-bit screen: flat background, a graticule and a noisy trace.
QByteArray bitmapPicture(int size, Noise &noise)
{
    const int width = 800;
    QByteArray picture(size, char(0x10));
    for (int i = 0; i < size / 3; ++i) {
        const int x = i % width;
        const int y = i / width;
        const int trace = 240 + int(100 * std::sin(x / 40.0)) + noise.next() % 5;
        if (x % 80 == 0 || y % 60 == 0)
            picture[3 * i] = picture[3 * i + 1] = picture[3 * i + 2] = char(0x60);
        else if (std::abs(y - trace) < 2)
            picture[3 * i + 1] = char(0xE0);
    }
    return picture;
}

QByteArray waveform(int size, Noise &noise)
{
    QByteArray samples(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        samples[i] = char(128 + int(90 * std::sin(i / 125.0)) + noise.next() % 7 - 3);
    return samples;
}

// Fills the logger as a long check would: blocks in turn, each with its log
// line, until they hold exactly `bytes`. Returns the markers and blocks, which
// share their bytes with the logger's.
ReportContent collectCheck(qint64 bytes)
{
    ReportContent content;
    Noise noise;
    qint64 collected = 0;
    for (int n = 0; collected < bytes; ++n) {
        const int room = int(std::min<qint64>(bytes - collected, 2000000));
        QByteArray block;
        switch (n % 4) {
            case 0:
                block = setupText(std::min(room, 60000));
                break;
            case 1:
                block = compressedPicture(std::min(room, 400000), noise);
                break;
            case 2:
                block = bitmapPicture(std::min(room, 1152000), noise);
                break;
            default:
                block = waveform(std::min(room, 1000000), noise);
        }
        const QString marker = QStringLiteral("%1_%2").arg(
            n % 4 == 0 ? QStringLiteral("DATA_WRITTEN") : QStringLiteral("DATA_RECEIVED"),
            QString::number(n));
        qDebug() << "Query \"TEST:BLOCK?\" answered with" << block.size() << "bytes as" << marker;
        collected += block.size();
        CheckLogger::instance()->addBinaryData(block, marker);
        content.markers.append(marker);
        content.blobs.append(block);
    }
    return content;
}

qint64 statusKb(const QByteArray &field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// From here on VmHWM counts only what comes after.
qint64 resetPeak()
{
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    if (!clearRefs.open(QIODevice::WriteOnly) || clearRefs.write("5") != 1)
        return -1;
    clearRefs.close();
    return statusKb("VmRSS");
}

qint64 declaredLength(const QByteArray &head)
{
    return head.size() < 4 ? -1
                           : (qint64(quint8(head[0])) << 24) | (qint64(quint8(head[1])) << 16) |
                                 (qint64(quint8(head[2])) << 8) | qint64(quint8(head[3]));
}

// Returns the JSON bytes compressed, or -1.
qint64 compressAlone(const QByteArray &json)
{
    uLongf compressedSize = compressBound(uLong(json.size()));
    const std::unique_ptr<Bytef[]> compressed(new Bytef[compressedSize]);
    return compress2(compressed.get(), &compressedSize,
                     reinterpret_cast<const Bytef *>(json.constData()), uLong(json.size()),
                     9) == Z_OK
               ? json.size()
               : -1;
}

// The report as it was written before it was streamed. Returns the JSON bytes, or -1.
qint64 writeWholeDocument(const ReportContent &content, const QString &path)
{
    const QByteArray data = qtReport(content);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.flush())
        return -1;
    return declaredLength(data);
}

qint64 writeThroughLogger(const QString &folder)
{
    QFile report(CheckLogger::instance()->writeReport(folder));
    return report.open(QIODevice::ReadOnly) ? declaredLength(report.read(4)) : -1;
}

int runChild(const QString &mode, qint64 bytes)
{
    CheckLogger::instance();
    ReportContent content = collectCheck(bytes);
    QTemporaryDir folder;
    QByteArray json;
    if (mode == QLatin1String("zlib"))
        json = qUncompress(CheckLogger::instance()->reportData());
    else if (mode == QLatin1String("document"))
        content.lines = CheckLogger::instance()->logText().split(QLatin1Char('\n'));

    const qint64 rssBeforeKb = resetPeak();
    QElapsedTimer clock;
    clock.start();
    const qint64 jsonBytes = mode == QLatin1String("zlib") ? compressAlone(json)
                             : mode == QLatin1String("document")
                                 ? writeWholeDocument(content, folder.filePath("document.rpt"))
                                 : writeThroughLogger(folder.path());
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    const qint64 peakKb = statusKb("VmHWM");
    if (jsonBytes < 0 || rssBeforeKb < 0 || peakKb < 0)
        return 1;
    std::printf("RESULT %.6f %lld %lld\n", seconds, static_cast<long long>(jsonBytes),
                static_cast<long long>((peakKb - rssBeforeKb) * 1024));
    return 0;
}

bool measure(const QString &mode, qint64 bytes, Measurement &result)
{
    QProcess child;
    child.setProcessChannelMode(QProcess::SeparateChannels);
    child.start(QCoreApplication::applicationFilePath(), {ChildFlag, mode, QString::number(bytes)});
    if (!child.waitForFinished(ChildBoundMs) || child.exitStatus() != QProcess::NormalExit ||
        child.exitCode() != 0)
        return false;
    const QList<QByteArray> lines = child.readAllStandardOutput().trimmed().split('\n');
    const QList<QByteArray> fields = lines.last().split(' ');
    if (fields.size() != 4 || fields.at(0) != "RESULT")
        return false;
    result.seconds = fields.at(1).toDouble();
    result.jsonBytes = fields.at(2).toLongLong();
    result.peakGrowthBytes = fields.at(3).toLongLong();
    return result.seconds > 0.0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

struct Figures
{
    std::vector<double> rates;
    std::vector<double> ratiosToZlib;  // each to the zlib rate of its own run
    std::vector<double> peaks;
};

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 4 && arguments.at(1) == ChildFlag)
        return runChild(arguments.at(2), arguments.at(3).toLongLong());

    const qint64 bytes = arguments.size() > 1 ? arguments.at(1).toLongLong() : 20000000;
    const int runs = arguments.size() > 2 ? arguments.at(2).toInt() : 5;
    std::vector<Figures> figures(std::size(Modes));
    qint64 jsonBytes = -1;
    for (int run = 0; run < runs; ++run) {
        for (size_t m = 0; m < std::size(Modes); ++m) {
            Measurement measurement;
            if (!measure(QLatin1String(Modes[m].name), bytes, measurement)) {
                std::fprintf(stderr, "bench_report: the child measuring %s failed\n",
                             Modes[m].name);
                return 1;
            }
            if (jsonBytes >= 0 && measurement.jsonBytes != jsonBytes) {
                std::fprintf(stderr, "bench_report: %s had %lld JSON bytes, not %lld\n",
                             Modes[m].name, static_cast<long long>(measurement.jsonBytes),
                             static_cast<long long>(jsonBytes));
                return 1;
            }
            jsonBytes = measurement.jsonBytes;
            figures[m].rates.push_back(double(jsonBytes) / 1e6 / measurement.seconds);
            figures[m].ratiosToZlib.push_back(figures[m].rates.back() / figures[0].rates.back());
            figures[m].peaks.push_back(double(measurement.peakGrowthBytes) / double(bytes));
        }
    }

    std::printf(
        "\nbench_report: %lld bytes of blocks, %.1f MB of JSON, %d runs each, medians "
        "(MB = 10^6 bytes)\n",
        static_cast<long long>(bytes), double(jsonBytes) / 1e6, runs);
    std::printf("  %-44s %18s %14s %22s\n", "", "MB/s of JSON", "ratio to zlib",
                "peak added / blocks");
    for (size_t m = 0; m < std::size(Modes); ++m) {
        const Figures &f = figures[m];
        std::printf("  %-44s %6.2f (%5.2f-%5.2f) %14.2f %8.2f (%5.2f-%5.2f)\n", Modes[m].title,
                    median(f.rates), *std::min_element(f.rates.begin(), f.rates.end()),
                    *std::max_element(f.rates.begin(), f.rates.end()), median(f.ratiosToZlib),
                    median(f.peaks), *std::min_element(f.peaks.begin(), f.peaks.end()),
                    *std::max_element(f.peaks.begin(), f.peaks.end()));
    }
    std::printf("  targets for CheckLogger::writeReport: ratio to zlib >= 0.8, peak added <= 3\n");
    return 0;
}
