// Benchmark, not a test: writes a check report holding 20 MB of blocks (a mix
// like a check's: setup text, a PNG and a BMP screenshot, waveforms) with
// CheckLogger::writeReport, and compresses the same JSON alone with zlib at
// level 9. Prints the medians of both rates, their ratio, and the peak memory
// that writing the report adds to a process already holding the blocks.
//
//   bench_report [bytes] [runs]
//
// Every measurement runs in a fresh child process of this program, so one
// run's allocations cannot hide or inflate the next one's peak; the peak is
// the kernel's high-water mark of the resident set (VmHWM), reset once the
// blocks are in memory.

#include "app/checklogger.h"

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
#include <memory>
#include <vector>

namespace {

constexpr int ChildBoundMs = 600000;
const QString ChildFlag = QStringLiteral("--child");
const QString ZlibMode = QStringLiteral("zlib");
const QString WriterMode = QStringLiteral("writer");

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
// line, until they hold exactly `bytes`.
void collectCheck(qint64 bytes)
{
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
    }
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

int runChild(const QString &mode, qint64 bytes)
{
    CheckLogger::instance();
    collectCheck(bytes);
    QTemporaryDir folder;
    Measurement result;
    QElapsedTimer clock;
    qint64 rssBeforeKb = 0;
    if (mode == ZlibMode) {
        const QByteArray json = qUncompress(CheckLogger::instance()->reportData());
        rssBeforeKb = resetPeak();
        clock.start();
        // Into fresh memory, as any writer's output goes.
        uLongf compressedSize = compressBound(uLong(json.size()));
        const std::unique_ptr<Bytef[]> compressed(new Bytef[compressedSize]);
        if (compress2(compressed.get(), &compressedSize,
                      reinterpret_cast<const Bytef *>(json.constData()), uLong(json.size()),
                      9) != Z_OK)
            return 1;
        result.seconds = double(clock.nsecsElapsed()) / 1e9;
        result.jsonBytes = json.size();
    } else {
        rssBeforeKb = resetPeak();
        clock.start();
        const QString path = CheckLogger::instance()->writeReport(folder.path());
        result.seconds = double(clock.nsecsElapsed()) / 1e9;
        QFile report(path);
        if (path.isEmpty() || !report.open(QIODevice::ReadOnly))
            return 1;
        const QByteArray head = report.read(4);
        result.jsonBytes = (qint64(quint8(head[0])) << 24) | (qint64(quint8(head[1])) << 16) |
                           (qint64(quint8(head[2])) << 8) | qint64(quint8(head[3]));
    }
    const qint64 peakKb = statusKb("VmHWM");
    if (rssBeforeKb < 0 || peakKb < 0)
        return 1;
    result.peakGrowthBytes = (peakKb - rssBeforeKb) * 1024;
    std::printf("RESULT %.6f %lld %lld\n", result.seconds, static_cast<long long>(result.jsonBytes),
                static_cast<long long>(result.peakGrowthBytes));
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

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList arguments = app.arguments();
    if (arguments.size() == 4 && arguments.at(1) == ChildFlag)
        return runChild(arguments.at(2), arguments.at(3).toLongLong());

    const qint64 bytes = arguments.size() > 1 ? arguments.at(1).toLongLong() : 20000000;
    const int runs = arguments.size() > 2 ? arguments.at(2).toInt() : 5;
    std::vector<double> zlibRates, writerRates, zlibPeaks, writerPeaks;
    qint64 jsonBytes = 0;
    for (int run = 0; run < runs; ++run) {
        Measurement zlib, writer;
        // Side by side, so a busy machine slows both alike.
        if (!measure(ZlibMode, bytes, zlib) || !measure(WriterMode, bytes, writer)) {
            std::fprintf(stderr, "bench_report: a measuring child failed\n");
            return 1;
        }
        if (zlib.jsonBytes != writer.jsonBytes) {
            std::fprintf(stderr, "bench_report: the report holds %lld JSON bytes, zlib had %lld\n",
                         static_cast<long long>(writer.jsonBytes),
                         static_cast<long long>(zlib.jsonBytes));
            return 1;
        }
        jsonBytes = writer.jsonBytes;
        zlibRates.push_back(double(zlib.jsonBytes) / 1e6 / zlib.seconds);
        writerRates.push_back(double(writer.jsonBytes) / 1e6 / writer.seconds);
        zlibPeaks.push_back(double(zlib.peakGrowthBytes) / double(bytes));
        writerPeaks.push_back(double(writer.peakGrowthBytes) / double(bytes));
    }

    const double zlibRate = median(zlibRates);
    const double writerRate = median(writerRates);
    std::printf(
        "\nbench_report: %lld bytes of blocks, %.1f MB of JSON, %d runs each, medians "
        "(MB = 10^6 bytes)\n",
        static_cast<long long>(bytes), double(jsonBytes) / 1e6, runs);
    std::printf("  %-40s %8.2f MB/s of JSON\n", "zlib level 9 of the JSON alone", zlibRate);
    std::printf("  %-40s %8.2f MB/s of JSON  ratio to zlib %.2f (target >= 0.8)\n",
                "CheckLogger::writeReport", writerRate, writerRate / zlibRate);
    std::printf(
        "  peak memory added while writing: %.1f MB = %.2f x the block bytes (target <= 3); "
        "zlib alone %.2f x\n",
        median(writerPeaks) * double(bytes) / 1e6, median(writerPeaks), median(zlibPeaks));
    return 0;
}
