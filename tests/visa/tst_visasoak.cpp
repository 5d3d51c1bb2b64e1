// Soak of the instrument session: many open → identify → query → close cycles
// of VisaDevice against one simulated instrument. After a warm-up, open file
// descriptors must come back to where they were, threads stay bounded and the
// heap holds no more than it did; the figures (with the resident memory, which
// the allocator's free lists make noisy) are printed for the record.
//
//   tst_visasoak [--cycles n] [Qt Test options]
//
// 1000 cycles by default; CTest runs fewer (see CMakeLists.txt).
//
// Log lines are counted and dropped here instead of being kept for a report:
// the report keeps every line by design, which would hide what the device
// itself holds on to.

#include "tests/common/instrumenttestbed.h"

#include "visa/visadevice.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTest>
#include <QThreadPool>

#include <malloc.h>

#include <atomic>
#include <cstdio>

namespace {

const QString Address = QStringLiteral("127.0.5.1");
const QString Instrument = QStringLiteral("TCPIP0::127.0.5.1::INSTR");
const QString Identity = QStringLiteral("ACME,DSO1000,SN0001,1.0");
// Two read chunks and a definite-length block header: the path of setups
// and screenshots.
constexpr int BlockBytes = 100000;
const QByteArray BlockHeader = QByteArrayLiteral("#6100000");
constexpr int AnswerBoundMs = 20000;
constexpr int WarmUpCycles = 20;
constexpr int DefaultCycles = 1000;
// Descriptors the process may open on its own between two samples (a timer
// or event descriptor of a thread started late).
constexpr int DescriptorSlack = 2;
// Heap growth per cycle that still counts as flat: far below one leaked
// answer or one leaked device.
constexpr qint64 HeapGrowthPerCycleBound = 1024;
// The heap figures tell nothing of leaks in sanitizer builds: the sanitizer's
// own allocator serves every block, out of sight of the C library's counts,
// and keeps freed ones in quarantine. There LeakSanitizer looks for leaks.
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define SOAK_UNDER_SANITIZER
#endif
#endif
#ifdef SOAK_UNDER_SANITIZER
constexpr bool HeapTellsLeaks = false;
#else
constexpr bool HeapTellsLeaks = true;
#endif

std::atomic<int> warnings{0};

void countWarnings(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtDebugMsg || type == QtInfoMsg)
        return;
    ++warnings;
    std::fprintf(stderr, "%s\n", qPrintable(message));
}

// What the process holds at one moment, from /proc/self.
struct Usage
{
    int descriptors = 0;
    int threads = 0;
    qint64 residentBytes = 0;
    // Bytes handed out by the allocator, in every arena and in mapped chunks.
    qint64 heapBytes = 0;

    static Usage sample()
    {
        Usage usage;
        usage.descriptors = int(QDir(QStringLiteral("/proc/self/fd"))
                                    .entryList(QDir::AllEntries | QDir::NoDotAndDotDot)
                                    .size());
        const struct mallinfo2 heap = mallinfo2();
        usage.heapBytes = qint64(heap.uordblks + heap.hblkhd);
        QFile status(QStringLiteral("/proc/self/status"));
        if (!status.open(QIODevice::ReadOnly))
            return usage;
        for (const QByteArray &line : status.readAll().split('\n')) {
            const QList<QByteArray> fields = line.simplified().split(' ');
            if (fields.size() < 2)
                continue;
            if (fields.at(0) == "Threads:")
                usage.threads = fields.at(1).toInt();
            else if (fields.at(0) == "VmRSS:")
                usage.residentBytes = fields.at(1).toLongLong() * 1024;
        }
        return usage;
    }
};

}  // namespace

class TestVisaSoak : public QObject
{
    Q_OBJECT

public:
    explicit TestVisaSoak(int cycles) : m_cycles(cycles) {}

private slots:
    void initTestCase();
    void cyclesLeaveNothingBehind();

private:
    // One device opened, identified, asked for a block and closed; false at
    // the first step that fails.
    bool cycle();

    const int m_cycles;
    InstrumentTestBed m_bed;
};

void TestVisaSoak::initTestCase()
{
    qInstallMessageHandler(&countWarnings);
    QVERIFY(m_bed.configure());
    QVERIFY(m_bed.startInstrument(Address, {QStringLiteral("--idn"), Identity}));
}

bool TestVisaSoak::cycle()
{
    VisaDevice device(Instrument);
    if (!InstrumentTestBed::connectDevice(device) ||
        device.deviceModel() != QLatin1String("DSO1000"))
        return false;
    bool answered = false;
    bool success = false;
    QByteArray answer;
    device.queryCommand("TEST:BLOCK? " + QByteArray::number(BlockBytes),
                        [&](bool ok, QByteArray data) {
                            answered = true;
                            success = ok;
                            answer = data;
                        });
    // The callback runs before the request lets go of the device.
    return QTest::qWaitFor([&] { return answered && !device.inProgress(); }, AnswerBoundMs) &&
           success && answer.startsWith(BlockHeader) &&
           answer.size() == BlockHeader.size() + BlockBytes + 1;
}

void TestVisaSoak::cyclesLeaveNothingBehind()
{
    for (int i = 0; i < WarmUpCycles; ++i)
        QVERIFY2(cycle(), qPrintable(QStringLiteral("warm-up cycle %1 failed").arg(i)));
    const Usage start = Usage::sample();
    for (int i = 0; i < m_cycles; ++i)
        QVERIFY2(cycle(), qPrintable(QStringLiteral("cycle %1 failed").arg(i)));
    const Usage end = Usage::sample();

    std::printf("tst_visasoak: %d cycles after %d of warm-up\n", m_cycles, WarmUpCycles);
    std::printf("  open descriptors  %6d -> %6d\n", start.descriptors, end.descriptors);
    std::printf("  threads           %6d -> %6d\n", start.threads, end.threads);
    std::printf("  heap in use       %6lld -> %6lld KiB\n",
                static_cast<long long>(start.heapBytes / 1024),
                static_cast<long long>(end.heapBytes / 1024));
    std::printf("  resident memory   %6lld -> %6lld KiB\n",
                static_cast<long long>(start.residentBytes / 1024),
                static_cast<long long>(end.residentBytes / 1024));
    std::fflush(stdout);

    QCOMPARE(warnings.load(), 0);
    QVERIFY(end.descriptors <= start.descriptors + DescriptorSlack);
    QVERIFY(end.threads <= start.threads + QThreadPool::globalInstance()->maxThreadCount());
    if (HeapTellsLeaks)
        QVERIFY(end.heapBytes - start.heapBytes <= HeapGrowthPerCycleBound * m_cycles);
}

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments();
    int cycles = DefaultCycles;
    const int at = arguments.indexOf(QStringLiteral("--cycles"));
    if (at > 0 && at + 1 < arguments.size()) {
        cycles = arguments.at(at + 1).toInt();
        arguments.erase(arguments.begin() + at, arguments.begin() + at + 2);
    }
    TestVisaSoak test(cycles);
    return QTest::qExec(&test, arguments);
}

#include "tst_visasoak.moc"
