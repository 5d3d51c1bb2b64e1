// Benchmark, not a test: what the script path costs on top of its I/O, and
// how long driver selection holds the GUI thread.
//
// Requests against a generic dsosim instrument through lanvisa, interleaved so
// that drift hits all kinds alike, each timed from its start to its callback
// on the GUI thread:
// - direct: queryCommand("*IDN?"), the I/O alone;
// - script: queryMeasure through a driver script whose get_measure writes
//   "*IDN?" and reads the answer: a fresh engine, the core API and the driver
//   text evaluated, the globals installed, one function run, its result
//   converted. The driver text carries the largest built-in script as an
//   unused function, so the engine parses as much as with a real driver;
// - script without I/O: the same, get_measure returning at once.
// Script overhead = median(script) - median(direct). Then VisaDevice::create
// for a Rohde & Schwarz RTB2004 record, selection over every script under
// ":/devices", timed on the GUI thread. Last, a large CSV waveform (200 MiB
// unless given) from a DSO behind a raw socket that answers as an RTB does,
// interleaved: the answer alone by queryCommand, and through the rs_rtb-rtm
// script's get_waveform (queryWaveform), which takes its quotes and line end
// off; the difference of the medians is what the script path adds.
//
//   bench_scripthost [requests] [selections] [waveform MiB] [waveform runs]
//
// Runs with the product's logging: every line goes to the check report's
// memory and to standard output; the figures come last.

#include "tests/common/instrumenttestbed.h"

#include "app/checklogger.h"
#include "script/scriptevaluation.h"
#include "visa/visadevice.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

const QString Address = QStringLiteral("127.0.0.143");
const QString Instrument = QStringLiteral("TCPIP0::127.0.0.143::INSTR");
const QString WaveformAddress = QStringLiteral("127.0.0.144");
const QString WaveformInstrument = QStringLiteral("TCPIP0::127.0.0.144::5025::SOCKET");
constexpr quint16 WaveformPort = 5025;
constexpr int BoundMs = 20000;
// Per request of a waveform: its transfer alone takes a few seconds.
constexpr int WaveformBoundMs = 120000;

// A DSO behind a raw socket that answers "*IDN?" with an RTB's identity and
// "CHAN<n>:DATA?" with a CSV waveform in double quotes, as an RTB does after
// "FORM CSV". The scripts end their commands with no line end, so it looks
// for the queries in what has come. Serves on a thread of its own.
class CsvWaveformDso
{
public:
    explicit CsvWaveformDso(qint64 bytes) : m_context(new QObject)
    {
        const QByteArray sample("1.00000E-01,");
        m_answer.reserve(int(bytes));
        m_answer.append('"');
        m_answer.append(sample.repeated(int(bytes / sample.size())).left(int(bytes) - 3));
        m_answer.append("\"\n");
        m_context->moveToThread(&m_thread);
        m_thread.start();
    }
    ~CsvWaveformDso()
    {
        QMetaObject::invokeMethod(
            m_context, [this] { qDeleteAll(m_context->children()); }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
        delete m_context;
    }
    CsvWaveformDso(const CsvWaveformDso &) = delete;
    CsvWaveformDso &operator=(const CsvWaveformDso &) = delete;

    // The waveform as the script hands it on: without the quotes and line end.
    qint64 samplesSize() const { return m_answer.size() - 3; }

    bool listen(const QString &address, quint16 port)
    {
        bool listening = false;
        QMetaObject::invokeMethod(
            m_context,
            [&] {
                auto *server = new QTcpServer(m_context);
                listening = server->listen(QHostAddress(address), port);
                QObject::connect(server, &QTcpServer::newConnection, server, [this, server] {
                    while (QTcpSocket *socket = server->nextPendingConnection())
                        serve(socket);
                });
            },
            Qt::BlockingQueuedConnection);
        return listening;
    }

private:
    void serve(QTcpSocket *socket)
    {
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        auto input = std::make_shared<QByteArray>();
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, input] {
            input->append(socket->readAll());
            if (input->contains("*IDN?")) {
                socket->write("Rohde&Schwarz,RTB2004,1333.1005k04/102345,02.300\n");
                input->clear();
            } else if (input->contains("DATA?")) {
                socket->write(m_answer);
                input->clear();
            }
        });
    }

    QByteArray m_answer;
    QThread m_thread;
    QObject *m_context;
};

// Medians and spread of a series, in milliseconds.
struct Figures
{
    double median = 0.0;
    double low = 0.0;   // 10th percentile
    double high = 0.0;  // 90th percentile
};

Figures figures(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const auto at = [&values](double fraction) {
        return values[std::min(values.size() - 1, size_t(fraction * double(values.size())))];
    };
    return values.empty() ? Figures() : Figures{at(0.5), at(0.1), at(0.9)};
}

void print(const char *what, const Figures &f)
{
    std::printf("  %-44s median %7.2f ms   p10 %7.2f   p90 %7.2f\n", what, f.median, f.low, f.high);
}

// The largest script under ":/devices": what an engine parses for a real driver.
QString largestBuiltInScript()
{
    QString largest;
    QDirIterator entries(QStringLiteral(":/devices"), QDir::Files, QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QString path = entries.next();
        const QString text = ScriptEvaluation::read(path);
        if (path != ScriptEvaluation::CoreApiPath && text.size() > largest.size())
            largest = text;
    }
    return largest;
}

QString driver(const QString &ballast, const QString &measureBody)
{
    return QStringLiteral(
               "(function () {\n"
               "    function ballast() {\n%1\n}\n"
               "    return { get_measure: function (channel) { %2 } };\n"
               "})()")
        .arg(ballast, measureBody);
}

// Starts one request through start, which calls done when it is answered;
// returns the time to the answer in ms, or a negative time when none came.
double timeRequest(const std::function<void(std::function<void(bool)>)> &start,
                   int boundMs = BoundMs)
{
    QEventLoop loop;
    QTimer::singleShot(boundMs, &loop, &QEventLoop::quit);
    bool ok = false;
    double elapsedMs = -1.0;
    QElapsedTimer clock;
    clock.start();
    start([&](bool success) {
        elapsedMs = double(clock.nsecsElapsed()) / 1e6;
        ok = success;
        loop.quit();
    });
    loop.exec();
    return ok ? elapsedMs : -1.0;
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

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    CheckLogger::instance();
    const QStringList arguments = app.arguments();
    const int requests = arguments.size() > 1 ? arguments.at(1).toInt() : 200;
    const int selections = arguments.size() > 2 ? arguments.at(2).toInt() : 50;
    const qint64 waveformMiB = arguments.size() > 3 ? arguments.at(3).toInt() : 200;
    const int waveformRuns = arguments.size() > 4 ? arguments.at(4).toInt() : 5;

    InstrumentTestBed bed;
    if (!bed.configure() || !bed.startInstrument(Address)) {
        std::fprintf(stderr, "bench_scripthost: no VISA library or no simulator\n");
        return 1;
    }
    VisaDevice direct(Instrument);
    VisaDevice scripted(Instrument);
    VisaDevice idle(Instrument);
    if (!connectDevice(direct) || !connectDevice(scripted) || !connectDevice(idle)) {
        std::fprintf(stderr, "bench_scripthost: the simulated instrument did not identify\n");
        return 1;
    }
    const QString ballast = largestBuiltInScript();
    scripted.setScript(
        driver(ballast, QStringLiteral("VISA.write(\"*IDN?\"); return VISA.read().size();")));
    idle.setScript(driver(ballast, QStringLiteral("return 1;")));

    std::vector<double> directMs, scriptMs, idleMs;
    for (int i = 0; i < requests; ++i) {
        directMs.push_back(timeRequest([&direct](std::function<void(bool)> done) {
            direct.queryCommand(QStringLiteral("*IDN?"), [done](bool ok, QByteArray answer) {
                done(ok && !answer.isEmpty());
            });
        }));
        scriptMs.push_back(timeRequest([&scripted](std::function<void(bool)> done) {
            scripted.queryMeasure(1, [done](bool ok, double size) { done(ok && size > 0); });
        }));
        idleMs.push_back(timeRequest([&idle](std::function<void(bool)> done) {
            idle.queryMeasure(1, [done](bool ok, double) { done(ok); });
        }));
        if (directMs.back() < 0 || scriptMs.back() < 0 || idleMs.back() < 0) {
            std::fprintf(stderr, "bench_scripthost: request %d failed\n", i);
            return 1;
        }
    }

    const QVariantHash record{
        {QStringLiteral("type"), 3},
        {QStringLiteral("manufacturer"), QStringLiteral("Rohde&Schwarz")},
        {QStringLiteral("model"), QStringLiteral("RTB2004")},
        {QStringLiteral("ressource"), Instrument},
    };
    std::vector<double> selectionMs;
    int scripts = 0;
    for (QDirIterator entries(QStringLiteral(":/devices"), QDir::Files,
                              QDirIterator::Subdirectories);
         entries.hasNext(); entries.next())
        ++scripts;
    for (int i = 0; i < selections; ++i) {
        QElapsedTimer clock;
        clock.start();
        const std::unique_ptr<VisaDevice> device(VisaDevice::create(record));
        selectionMs.push_back(double(clock.nsecsElapsed()) / 1e6);
    }

    const Figures directFigures = figures(directMs);
    const Figures scriptFigures = figures(scriptMs);
    std::printf(
        "\nScript host, %d requests of each kind (driver text %d characters, core API "
        "%d):\n",
        requests, int(driver(ballast, QString()).size()),
        int(ScriptEvaluation::read(ScriptEvaluation::CoreApiPath).size()));
    print("direct queryCommand(\"*IDN?\")", directFigures);
    print("script get_measure writing \"*IDN?\", reading", scriptFigures);
    print("script get_measure without I/O", figures(idleMs));
    std::printf("  script overhead per request (median difference) %.2f ms (target <= 5)\n",
                scriptFigures.median - directFigures.median);
    std::printf(
        "\nDriver selection, %d runs of VisaDevice::create over %d files under :/devices "
        "(core API included):\n",
        selections, scripts);
    print("create(RTB2004 record)", figures(selectionMs));
    std::printf("  target <= 50 ms\n");

    CsvWaveformDso dso(waveformMiB << 20);
    VisaDevice waveformDirect(WaveformInstrument);
    VisaDevice waveformScripted(WaveformInstrument);
    if (!dso.listen(WaveformAddress, WaveformPort) || !connectDevice(waveformDirect) ||
        !connectDevice(waveformScripted)) {
        std::fprintf(stderr, "bench_scripthost: the waveform DSO did not identify\n");
        return 1;
    }
    waveformScripted.setScript(ScriptEvaluation::read(QStringLiteral(":/devices/rs_rtb-rtm.js")));
    std::vector<double> answerMs, waveformMs;
    int refused = 0;
    for (int i = 0; i < waveformRuns; ++i) {
        answerMs.push_back(timeRequest(
            [&waveformDirect](std::function<void(bool)> done) {
                waveformDirect.queryCommand(QStringLiteral("CHAN1:DATA?"),
                                            [done](bool ok, QByteArray) { done(ok); });
            },
            WaveformBoundMs));
        const double ms = timeRequest(
            [&waveformScripted, &dso](std::function<void(bool)> done) {
                waveformScripted.queryWaveform(1, [done, &dso](bool ok, QByteArray samples) {
                    done(ok && samples.size() == dso.samplesSize());
                });
            },
            WaveformBoundMs);
        if (ms < 0)
            ++refused;
        else
            waveformMs.push_back(ms);
        if (answerMs.back() < 0) {
            std::fprintf(stderr, "bench_scripthost: waveform answer %d failed\n", i);
            return 1;
        }
    }
    const Figures answerFigures = figures(answerMs);
    std::printf("\nCSV waveform of %lld MiB, %d runs of each kind:\n", waveformMiB, waveformRuns);
    print("direct queryCommand(\"CHAN1:DATA?\")", answerFigures);
    if (waveformMs.empty()) {
        std::printf("  rs_rtb-rtm get_waveform failed in every run\n");
        return 0;
    }
    const Figures waveformFigures = figures(waveformMs);
    print("rs_rtb-rtm get_waveform", waveformFigures);
    std::printf("  failed runs %d; script path adds (median difference) %.1f ms, ratio %.2f\n",
                refused, waveformFigures.median - answerFigures.median,
                waveformFigures.median / answerFigures.median);
    return 0;
}
