/*
 * Runs whole searches and compares three traces of them: the devices handed over, the counter, and
 * the order of "Try connection" messages. A case sets up the listing and, where needed, the
 * simulator, then calls search(), which keeps the event loop turning until the search reports its
 * end. A search first probes candidates and connects to those that answered afterwards. One case
 * kills the simulator between these two stages from a message handler, which is why some state
 * lives outside the class.
 */
#include "tests/common/instrumenttestbed.h"
#include "tests/common/reportlog.h"

#include "app/checklogger.h"
#include "visa/visadevice.h"

#include <QTcpSocket>
#include <QTest>

#include <csignal>
#include <memory>
#include <vector>

// VisaDevice::listAvailableDevices against lanvisa listings and a simulated
// instrument: what is tried, what is handed over, and that every search ends.
class TestVisaEnumeration : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void oneOfTwoListedResourcesAnswers();
    void listedGpibResourceTriedOnce();
    void nothingListed();
    void noResourceManager();
    void threeFieldAnswerDropped();
    void searchEndsWhenAnsweringResourceFailsToConnect();

private:
    // Runs one search to its end and records what it handed over.
    void search();

    InstrumentTestBed m_bed;
    // Starts at -1, a value no search leaves behind, so that search() can see it being reset to 0.
    int m_counter = -1;
    // Owns the devices handed over, which arrive as raw pointers.
    std::vector<std::unique_ptr<VisaDevice>> m_devices;
    QStringList m_events;  // "device <resource>" and "finished", in order
    bool m_connectedWhenHandedOver = true;
};

namespace {

const QString Address = QStringLiteral("127.0.0.83");
const QString Instrument = QStringLiteral("TCPIP0::127.0.0.83::INSTR");
// Nothing listens on this address.
const QString Silent = QStringLiteral("TCPIP0::127.0.0.84::INSTR");
const QString Identity = QStringLiteral("ACME,DSO1000,SN0001,1.0");
constexpr int SearchBoundMs = 60000;
// Four boards, GPIB0 to GPIB3, with the addresses 1 to 29 each: 4 * 29 = 116.
constexpr int GpibCandidates = 116;

QString tried(const QString &resource)
{
    return QStringLiteral("DEBUG: Try connection to:  \"%1\"").arg(resource);
}

// Stops the simulator the moment the probe reaches the GPIB candidates, so an
// instrument that answered the probe cannot be connected again.
qint64 g_killedProcess = 0;
// The handler in place before; messages are passed on to it so that they still reach the log.
QtMessageHandler g_reportHandler = nullptr;

bool portRefuses(const QString &address, quint16 port)
{
    QTcpSocket socket;
    socket.connectToHost(address, port);
    // A connection that times out counts as refused too, so one call takes a second at most.
    return !socket.waitForConnected(1000);
}

void killOnFirstGpibCandidate(QtMsgType type, const QMessageLogContext &context,
                              const QString &message)
{
    g_reportHandler(type, context, message);
    // The id doubles as a switch: 0 means that nothing is left to kill. It must not get as far as
    // kill(), where 0 addresses the whole process group of the test. The text matches the message
    // as QDebug formats it, double space and quotes included.
    if (g_killedProcess == 0 || message != QLatin1String("Try connection to:  \"GPIB0::1::INSTR\""))
        return;
#ifdef Q_OS_UNIX
    ::kill(pid_t(g_killedProcess), SIGKILL);
#endif
    g_killedProcess = 0;
    // Bounded: the kernel closes the listening sockets of a killed process at once.
    for (int attempt = 0; attempt < 100; ++attempt) {
        // Waiting inside the handler holds up the code that logged the message, so the search goes
        // on only once the port is closed.
        if (portRefuses(Address, InstrumentTestBed::PortmapperPort))
            return;
    }
}

}  // namespace

void TestVisaEnumeration::initTestCase()
{
    CheckLogger::instance();
    QVERIFY(m_bed.configure());
}

void TestVisaEnumeration::cleanup()
{
    // The devices go while the simulator is still running, so anything they send on closing finds
    // a peer.
    m_devices.clear();
    m_events.clear();
    m_counter = -1;
    m_connectedWhenHandedOver = true;
    m_bed.stopInstrument();
}

void TestVisaEnumeration::search()
{
    VisaDevice::listAvailableDevices(
        m_counter,
        [this](VisaDevice *device) {
            // Accumulated over all devices, so a single one handed over unconnected turns it false
            // for good.
            m_connectedWhenHandedOver = m_connectedWhenHandedOver && device->connected();
            m_devices.emplace_back(device);
            m_events.append(QStringLiteral("device ") +
                            device->toHash().value(QStringLiteral("ressource")).toString());
        },
        [this] { m_events.append(QStringLiteral("finished")); });
    // Checked before the event loop runs again: the counter is reset during the call itself, and
    // no device has been counted yet.
    QCOMPARE(m_counter, 0);
    QTRY_VERIFY_WITH_TIMEOUT(m_events.contains(QStringLiteral("finished")), SearchBoundMs);
}

void TestVisaEnumeration::oneOfTwoListedResourcesAnswers()
{
    QVERIFY(m_bed.startInstrument(Address, {QStringLiteral("--idn"), Identity}));
    // The alias gives the silent address a serial port name. It is therefore listed and tried like
    // the first resource, but nothing answers.
    QVERIFY(m_bed.configure({QStringLiteral("resource %1").arg(Instrument),
                             QStringLiteral("alias ASRL1::INSTR %1").arg(Silent)}));
    ReportLog log;
    search();

    QCOMPARE(m_events,
             QStringList({QStringLiteral("device ") + Instrument, QStringLiteral("finished")}));
    QCOMPARE(m_counter, 1);
    QVERIFY(m_connectedWhenHandedOver);
    QCOMPARE(m_devices.front()->deviceModel(), QStringLiteral("DSO1000"));
    QCOMPARE(log.count(
                 QStringLiteral("DEBUG: 2  instruments, serial ports, and other resources found:")),
             1);
    const QStringList tries = log.matching(QStringLiteral("DEBUG: Try connection to: "));
    // Listed resources come first, in order, then the GPIB candidates. With two listed, board 0
    // starts at index 2 and board 1 at 2 + 29 = 31.
    QCOMPARE(tries.size(), 2 + GpibCandidates);
    QCOMPARE(tries.at(0), tried(Instrument));
    QCOMPARE(tries.at(1), tried(QStringLiteral("ASRL1::INSTR")));
    QCOMPARE(tries.at(2), tried(QStringLiteral("GPIB0::1::INSTR")));
    QCOMPARE(tries.at(31), tried(QStringLiteral("GPIB1::1::INSTR")));
    QCOMPARE(tries.last(), tried(QStringLiteral("GPIB3::29::INSTR")));
}

void TestVisaEnumeration::listedGpibResourceTriedOnce()
{
    QVERIFY(m_bed.startInstrument(Address, {QStringLiteral("--idn"), Identity}));
    // The alias uses a name that is also among the generated candidates.
    QVERIFY(m_bed.configure({QStringLiteral("alias GPIB0::7::INSTR %1").arg(Instrument)}));
    ReportLog log;
    search();

    QCOMPARE(m_events,
             QStringList({QStringLiteral("device GPIB0::7::INSTR"), QStringLiteral("finished")}));
    // The interface in the name decides, although the alias leads to a TCP/IP address.
    QCOMPARE(m_devices.front()->deviceIP(), QStringLiteral("GPIB"));
    const QStringList tries = log.matching(QStringLiteral("DEBUG: Try connection to: "));
    // The total stays at 116 and not 117: the listed name moves to the front and is left out of
    // the generated ones.
    QCOMPARE(tries.size(), GpibCandidates);
    QCOMPARE(tries.first(), tried(QStringLiteral("GPIB0::7::INSTR")));
    QCOMPARE(tries.count(tried(QStringLiteral("GPIB0::7::INSTR"))), 1);
}

void TestVisaEnumeration::nothingListed()
{
    // Without statements this replaces the listing of the case before, which would otherwise still
    // be in the file.
    QVERIFY(m_bed.configure());
    ReportLog log;
    search();

    QCOMPARE(m_events, QStringList({QStringLiteral("finished")}));
    QCOMPARE(m_counter, 0);
    // Matching by prefix catches an error with any other status as well, so the list proves that
    // this was the only one.
    QCOMPARE(log.matching(QStringLiteral("WARNING: An error occurred while finding resources:  ")),
             QStringList({QStringLiteral("WARNING: An error occurred while finding resources:  %1")
                              .arg(VI_ERROR_RSRC_NFOUND)}));
    QCOMPARE(log.matching(QStringLiteral("DEBUG: Try connection to: ")), QStringList());
}

void TestVisaEnumeration::noResourceManager()
{
    // Lasts until a later case calls configure(), which sets the variable again.
    m_bed.breakConfiguration();
    ReportLog log;
    search();

    QCOMPARE(m_events, QStringList({QStringLiteral("finished")}));
    QCOMPARE(m_counter, 0);
    QCOMPARE(log.count(
                 QStringLiteral("WARNING: Could not open a session to the VISA Resource Manager!")),
             1);
    QCOMPARE(log.matching(QStringLiteral("DEBUG: Try connection to: ")), QStringList());
}

void TestVisaEnumeration::threeFieldAnswerDropped()
{
    // The instrument answers, but with three fields instead of four, so the probe refuses it and
    // nothing is counted.
    QVERIFY(m_bed.startInstrument(Address, {QStringLiteral("--idn"), QStringLiteral("X,Y,Z")}));
    QVERIFY(m_bed.configure({QStringLiteral("resource %1").arg(Instrument)}));
    ReportLog log;
    search();

    QCOMPARE(m_events, QStringList({QStringLiteral("finished")}));
    QCOMPARE(m_counter, 0);
    QCOMPARE(log.count(QStringLiteral(
                 "WARNING: Failed to parse *IDN? answer, \" \"X,Y,Z\" \". aborting")),
             1);
}

void TestVisaEnumeration::searchEndsWhenAnsweringResourceFailsToConnect()
{
#ifndef Q_OS_UNIX
    // Under Wine the simulator is a Linux process that only a process host
    // signals, too late for the middle of a search.
    QSKIP("the simulator is killed with a signal from inside the search");
#endif
    QVERIFY(m_bed.startInstrument(Address, {QStringLiteral("--idn"), Identity}));
    QVERIFY(m_bed.configure({QStringLiteral("resource %1").arg(Instrument)}));
    // Has to be set before the search, since the handler ignores messages while the id is 0.
    g_killedProcess = m_bed.instrumentProcessId();
    g_reportHandler = qInstallMessageHandler(killOnFirstGpibCandidate);
    ReportLog log;
    search();
    // Restored before the checks, because a failing QCOMPARE leaves the function at once.
    qInstallMessageHandler(g_reportHandler);

    QCOMPARE(m_events, QStringList({QStringLiteral("finished")}));
    QCOMPARE(m_counter, 0);
    // The device of the connect stage failed and is disposed of.
    const QStringList messages = log.messages();
    // The probe logs the same message earlier, so the last one marks the connect stage and mid()
    // cuts the probe off.
    const int connectStage = messages.lastIndexOf(QStringLiteral("DEBUG: Open session"));
    QVERIFY(connectStage >= 0);
    QVERIFY(messages.mid(connectStage)
                .contains(QStringLiteral("WARNING: viOpen( \"%1\" ) failed").arg(Instrument)));
    // The device may be disposed of after the search has reported its end, so this waits and
    // fetches the messages anew; the list above is a snapshot.
    QTRY_VERIFY_WITH_TIMEOUT(
        log.messages().mid(connectStage).contains(QStringLiteral("DEBUG: Close session")),
        SearchBoundMs);
}

QTEST_MAIN(TestVisaEnumeration)
#include "tst_visaenumeration.moc"
