// Benchmark, not a test: reads one large answer ("TEST:BLOCK? n", 20 MB by
// default) from dsosim through VisaDevice::queryCommand and lanvisa, and
// prints the median rates and the longest stall of the GUI thread's event loop
// during the transfers (a 1 ms timer that measures its own lateness).
// VisaDevice is measured twice: with the report's collector keeping every
// block, as in the wizard, and with each answer released after its callback.
// scripts/bench-transfer.sh sets these figures beside its baselines.
//
//   bench_visadevice [bytes] [repeats] [resource]
//
// Without a resource it starts a simulated instrument of its own; with one it
// reads from that instrument, through the VISA library the environment names
// (LD_LIBRARY_PATH, LANVISA_CONFIG).
//
// Runs with the product's logging: every line goes to the check report's memory.

#include "tests/common/instrumenttestbed.h"

#include "app/checklogger.h"
#include "visa/visadevice.h"
#include "visa/visalibrary.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

const QString Address = QStringLiteral("127.0.0.90");
const QString Instrument = QStringLiteral("TCPIP0::127.0.0.90::INSTR");
constexpr int BoundMs = 120000;

struct Run
{
    double seconds = 0.0;
    qint64 bytes = 0;
    double longestStallMs = 0.0;
};

// How late a 1 ms timer fires while the event loop runs.
class StallWatch
{
public:
    StallWatch()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.nsecsElapsed();
            m_longestNs = std::max(m_longestNs, now - m_last - 1000000);
            m_last = now;
        });
    }
    void start()
    {
        m_longestNs = 0;
        m_clock.start();
        m_last = 0;
        m_timer.start();
    }
    double stopMs()
    {
        m_timer.stop();
        return double(m_longestNs) / 1e6;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_longestNs = 0;
};

QByteArray blockCommand(qint64 bytes)
{
    return "TEST:BLOCK? " + QByteArray::number(bytes);
}

qint64 blockAnswerSize(qint64 bytes)
{
    return 2 + QByteArray::number(bytes).size() + bytes + 1;
}

bool connectDevice(VisaDevice &device)
{
    QEventLoop loop;
    QObject::connect(&device, &VisaDevice::connectedChanged, &loop, &QEventLoop::quit);
    QTimer::singleShot(BoundMs, &loop, &QEventLoop::quit);
    device.initSession();
    loop.exec();
    return device.connected();
}

Run readThroughDevice(VisaDevice &device, qint64 bytes, StallWatch &watch)
{
    Run run;
    QEventLoop loop;
    QTimer::singleShot(BoundMs, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    watch.start();
    clock.start();
    device.queryCommand(blockCommand(bytes), [&](bool ok, QByteArray answer) {
        run.seconds = double(clock.nsecsElapsed()) / 1e9;
        run.bytes = ok ? answer.size() : 0;
        loop.quit();
    });
    loop.exec();
    run.longestStallMs = watch.stopMs();
    return run;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
}

double rate(const Run &run)
{
    return run.seconds > 0.0 ? double(run.bytes) / 1e6 / run.seconds : 0.0;
}

}  // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    CheckLogger::instance();
    const QStringList arguments = app.arguments();
    const qint64 bytes = arguments.size() > 1 ? arguments.at(1).toLongLong() : 20000000;
    const int repeats = arguments.size() > 2 ? arguments.at(2).toInt() : 5;
    const QString resource = arguments.value(3);

    InstrumentTestBed bed;
    const bool ready = resource.isEmpty() ? bed.configure() && bed.startInstrument(Address)
                                          : VisaLibrary::instance()->load();
    if (!ready) {
        std::fprintf(stderr, "bench_visadevice: no VISA library or no simulator\n");
        return 1;
    }
    VisaDevice device(resource.isEmpty() ? Instrument : resource);
    if (!connectDevice(device)) {
        std::fprintf(stderr, "bench_visadevice: the simulated instrument did not identify\n");
        return 1;
    }
    device.changeTimeout(BoundMs);

    StallWatch watch;
    std::vector<double> keptRates, releasedRates, stalls;
    // As the wizard does: blocks go to the report's collector on the I/O thread
    // and stay there, so every answer lands in fresh memory.
    QMetaObject::Connection collector =
        QObject::connect(&device, &VisaDevice::logBinaryData, [](QByteArray data, QString marker) {
            CheckLogger::instance()->addBinaryData(data, marker);
        });
    for (int i = 0; i < 2 * repeats; ++i) {
        if (i == repeats)
            QObject::disconnect(collector);
        const Run run = readThroughDevice(device, bytes, watch);
        if (run.bytes != blockAnswerSize(bytes)) {
            std::fprintf(stderr, "bench_visadevice: VisaDevice read %lld bytes\n",
                         static_cast<long long>(run.bytes));
            return 1;
        }
        (i < repeats ? keptRates : releasedRates).push_back(rate(run));
        stalls.push_back(run.longestStallMs);
    }
    const auto line = [](const char *what, const std::vector<double> &rates) {
        std::printf("  %-46s %8.1f MB/s  best %8.1f\n", what, median(rates),
                    *std::max_element(rates.begin(), rates.end()));
    };
    std::printf("\nbench_visadevice: %lld-byte block, %d runs each, medians (MB = 10^6 bytes)\n",
                static_cast<long long>(bytes), repeats);
    line("VisaDevice::queryCommand, blocks kept (wizard)", keptRates);
    line("VisaDevice::queryCommand, answers released", releasedRates);
    std::printf("  GUI event loop, longest stall per transfer: median %.2f ms, worst %.2f ms\n",
                median(stalls), *std::max_element(stalls.begin(), stalls.end()));
    return 0;
}
