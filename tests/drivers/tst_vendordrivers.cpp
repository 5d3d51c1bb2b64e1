#include "tests/common/instrumenttestbed.h"
#include "tests/common/reportlog.h"

#include "app/checklogger.h"
#include "tools/dsosim/simscreen.h"
#include "tools/dsosim/simsettings.h"
#include "visa/visadevice.h"
#include "visa/visalibrary.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include <memory>

// The built-in vendor drivers against a simulated DSO of each vendor: the
// wizard's way of making the device (a record of the identified DSO turned
// into a device by VisaDevice::create), which path serves it (a driver script
// or the vendor class), and every vendor operation over lanvisa.
class TestVendorDrivers : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void modelledDso_data();
    void modelledDso();
    void timeoutRestored_data();
    void timeoutRestored();
    void plainDeviceAnswersFailure();
    void tektronixHeaderForm();
    void rohdeSchwarzSetupBlock();
    void rohdeSchwarzReturnsToLocal_data();
    void rohdeSchwarzReturnsToLocal();
    void lecroySetupThroughVbs_data();
    void lecroySetupThroughVbs();
    void learnStringCutShort_data();
    void learnStringCutShort();

private:
    bool start(const QString &family, const QString &identity);
    // Identifies the running DSO with a plain device, as discovery does, and
    // makes the wizard's device from its record, connected.
    std::unique_ptr<VisaDevice> createDevice();

    InstrumentTestBed m_bed;
};

namespace {

const QString Address = QStringLiteral("127.0.0.200");
const QString Instrument = QStringLiteral("TCPIP0::127.0.0.200::INSTR");
constexpr int AnswerBoundMs = 30000;

// A DSO that a vendor class or a script serves, as dsosim models it.
struct ModelledDso
{
    const char *family;
    const char *identity;
    const char *className;
    // Whether a driver script claims it; otherwise the vendor class serves it.
    bool scripted;
    // A setting that the DSO's setup holds, its value when the setup is
    // downloaded and the value it is changed to before the upload.
    const char *setting;
    const char *value;
    const char *changedValue;
    double channel1;
    double channel2;
    QSize screen;
    bool inverted;
    // The header of a command the DSO receives when its screenshot is taken.
    const char *screenCommand;
};

const ModelledDso ModelledDsos[] = {
    {"tek3000", "TEKTRONIX,TDS3054C,C012345,CF:91.1CT FV:v3.41", "Tek3000", false, "CH1:SCALE",
     "0.2", "0.5", 1000, 2000, QSize(640, 480), true, "HARDCopy"},
    {"tek3000", "TEKTRONIX,TDS754D,B010500,CF:91.1CT FV:v6.4e", "Tek3000", false, "CH2:SCALE",
     "0.1", "0.2", 1000, 2000, QSize(640, 480), true, "HARDCopy"},
    {"tek5000", "TEKTRONIX,TDS5104B,B020145,CF:91.1CT FV:3.0.2", "Tek5000", false, "ACQUIRE:MODE",
     "HIRES", "AVERAGE", 1000, 2000, QSize(640, 480), false, "FILESystem:PRINT"},
    {"tek5000", "TEKTRONIX,MSO5204,C010250,CF:91.1CT FV:3.2.0", "Tek5000", false, "TIMEBASE:SCALE",
     "0.001", "0.002", 1000, 2000, QSize(1024, 768), false, "FILESystem:PRINT"},
    {"tek5000", "TEKTRONIX,DPO 7104,C000001,CF:91.1CT FV:4.2.1", "Tek5000", false,
     "MEASUREMENT:MEAS1:TYPE", "FREQUENCY", "PERIOD", 1000, 2000, QSize(1024, 768), false,
     "FILESystem:PRINT"},
    {"tek5000", "TEKTRONIX,DSA8300,C010333,CF:91.1CT FV:1.2.3", "Tek5000", false, "CH1:COUPLING",
     "AC", "DC", 1000, 2000, QSize(1024, 768), false, "FILESystem:PRINT"},
    // A Tek5000 by its name, but the tek_mso script claims it.
    {"tektronix", "TEKTRONIX,MSO58LP,C048213,CF:91.1CT FV:1.44.3.433", "Tek5000", true, "CH1:SCALE",
     "0.2", "0.5", 1000, 2000, QSize(1920, 1080), true, "SAVe:IMAGe"},
    {"infiniivision", "AGILENT TECHNOLOGIES,DSO-X 3034A,MY52160123,02.43.2018020635", "Agilent",
     false, "CHANNEL1:SCALE", "0.2", "1", 1000, 1, QSize(1024, 768), false, ":DISPlay:DATA?"},
    {"infiniivision", "KEYSIGHT TECHNOLOGIES,MSOX3104T,MY57250123,07.20.2019051434", "Agilent",
     false, "TIMEBASE:SCALE", "0.001", "0.01", 1000, 1, QSize(1024, 768), false, ":DISPlay:DATA?"},
    // An Agilent by its maker, but the keysight_infiniium script claims it.
    {"keysight", "KEYSIGHT TECHNOLOGIES,DSO-S 254A,MY55160120,05.71.01102", "Agilent", true,
     "CHANNEL1:SCALE", "0.2", "1", 1000, 1, QSize(1024, 768), false, ":DISPlay:DATA?"},
    {"rs-rtp", "Rohde&Schwarz,RTP084,1320.5007K08/100123,4.70.1.0", "RohdeSchwarz", false,
     "CHANNEL1:SCALE", "0.2", "1", 1000, 2000, QSize(1280, 800), false, "HCOP:IMMediate"},
    // The manufacturer test of rs_hmo3000 is case-sensitive: no script claims it.
    {"rs-rtp", "Rohde&Schwarz,HMO1202,022123456,05.886", "RohdeSchwarz", false, "MEASUREMENT2:MAIN",
     "FREQUENCY", "PEAK", 1000, 2000, QSize(640, 480), false, "HCOP:IMMediate"},
    {"waverunner", "LECROY,WAVERUNNER 8104,LCRY4751N60123,9.6.0", "Lecroy", false, "C1:VOLT_DIV",
     "0.2", "1", 2, 1, QSize(320, 240), true, "SCREEN_DUMP"},
    // A Lecroy by its maker, but the lecroy_waveace script claims it.
    {"lecroy", "LECROY,WAVEACE2024,LCRY3702N14567,6.01.01.27", "Lecroy", true, "C2:VOLT_DIV", "0.2",
     "1", 2, 2000, QSize(320, 240), true, "SCREEN_DUMP"},
};

QByteArray modelOf(const ModelledDso &dso)
{
    return QByteArray(dso.identity).split(',').value(1);
}

int indexOf(const QByteArray &model)
{
    for (int i = 0; i < int(std::size(ModelledDsos)); ++i) {
        if (modelOf(ModelledDsos[i]) == model)
            return i;
    }
    return -1;
}

// The outcome of one request, as its callback reported it.
struct Outcome
{
    int calls = 0;
    bool success = false;
    QByteArray data;
    QImage image;
    double value = 0.0;
    // The session's timeout and the report's messages when the callback ran.
    ViUInt32 timeoutMs = 0;
    QStringList messages;
};

enum class Request { Setup, Measure, Screen };

ViUInt32 sessionTimeout(const VisaDevice &device)
{
    ViUInt32 timeout = 0;
    VisaLibrary::instance()->viGetAttribute(device.instrumentSession(), VI_ATTR_TMO_VALUE,
                                            &timeout);
    return timeout;
}

// Runs one request and waits (bounded) for its callback.
Outcome run(VisaDevice &device, Request request, int channel = 1)
{
    Outcome outcome;
    const ReportLog log;
    const auto done = [&outcome, &device, &log](bool ok) {
        ++outcome.calls;
        outcome.success = ok;
        outcome.timeoutMs = sessionTimeout(device);
        outcome.messages = log.messages();
    };
    switch (request) {
        case Request::Setup:
            device.querySetup([&](bool ok, QByteArray data) {
                outcome.data = data;
                done(ok);
            });
            break;
        case Request::Measure:
            device.queryMeasure(channel, [&](bool ok, double value) {
                outcome.value = value;
                done(ok);
            });
            break;
        case Request::Screen:
            device.queryScreenDump([&](bool ok, QImage image) {
                outcome.image = image;
                done(ok);
            });
            break;
    }
    static_cast<void>(QTest::qWaitFor([&outcome] { return outcome.calls > 0; }, AnswerBoundMs));
    return outcome;
}

// Waits (bounded) until the requests the device started have finished.
bool idle(VisaDevice &device)
{
    return QTest::qWaitFor([&device] { return !device.inProgress(); }, AnswerBoundMs);
}

// One answer of the DSO to command, read through the device's session.
QByteArray ask(VisaDevice &device, const QString &command)
{
    QByteArray answer;
    bool answered = false;
    device.queryCommand(command, [&](bool ok, QByteArray data) {
        answered = true;
        answer = ok ? data : QByteArray();
    });
    static_cast<void>(QTest::qWaitFor([&answered] { return answered; }, AnswerBoundMs));
    return answer;
}

// Sends command (text, or bytes as they are) and waits (bounded) until it is written.
bool tell(VisaDevice &device, const QVariant &command)
{
    device.sendCommand(command);
    return idle(device);
}

// The binary blocks a device writes, collected on the test's thread.
struct WrittenBlocks
{
    explicit WrittenBlocks(VisaDevice &device)
    {
        QObject::connect(
            &device, &VisaDevice::logBinaryData, &receiver,
            [this](QByteArray data, QString marker) {
                if (marker.startsWith(QLatin1String("DATA_WRITTEN_")))
                    blocks.append(data);
            },
            Qt::QueuedConnection);
    }

    QByteArrayList blocks;
    QObject receiver;
};

// The simulator's report of the DSO's state (settings, files, commands received).
QJsonObject state(VisaDevice &device)
{
    return QJsonDocument::fromJson(ask(device, QStringLiteral("SIMulator:STATe?"))).object();
}

QStringList receivedHeaders(const QJsonObject &state)
{
    QStringList headers;
    for (const QJsonValue &command : state.value(QStringLiteral("commands")).toArray())
        headers.append(command.toString().section(QLatin1Char(' '), 0, 0).toUpper());
    return headers;
}

// The screen that dsosim draws for a DSO in this state.
QImage expectedScreen(const QJsonObject &state, const ModelledDso &dso)
{
    SimSettings settings;
    const QJsonObject values = state.value(QStringLiteral("settings")).toObject();
    for (auto it = values.begin(); it != values.end(); ++it)
        settings.setValue(it.key().toLatin1(), it.value().toString().toLatin1());
    SimScreenLook look;
    look.size = dso.screen;
    look.label = modelOf(dso).trimmed();
    look.inverted = dso.inverted;
    return QImage::fromData(SimScreen::render(settings, "PNG", look), "PNG")
        .convertToFormat(QImage::Format_RGB32);
}

}  // namespace

Q_DECLARE_METATYPE(Request)

void TestVendorDrivers::initTestCase()
{
    CheckLogger::instance();
    QVERIFY(m_bed.configure());
}

void TestVendorDrivers::cleanup()
{
    m_bed.stopInstrument();
}

bool TestVendorDrivers::start(const QString &family, const QString &identity)
{
    return m_bed.startInstrument(
        Address, {QStringLiteral("--family"), family, QStringLiteral("--idn"), identity});
}

std::unique_ptr<VisaDevice> TestVendorDrivers::createDevice()
{
    VisaDevice probe(Instrument);
    if (!InstrumentTestBed::connectDevice(probe))
        return nullptr;
    std::unique_ptr<VisaDevice> device(VisaDevice::create(probe.toHash()));
    if (!InstrumentTestBed::connectDevice(*device))
        return nullptr;
    return device;
}

void TestVendorDrivers::modelledDso_data()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < int(std::size(ModelledDsos)); ++i)
        QTest::newRow(modelOf(ModelledDsos[i])) << i;
}

void TestVendorDrivers::modelledDso()
{
    QFETCH(int, index);
    const ModelledDso &dso = ModelledDsos[index];
    QVERIFY(start(QLatin1String(dso.family), QLatin1String(dso.identity)));
    const std::unique_ptr<VisaDevice> device = createDevice();
    QVERIFY(device);

    // Which path serves the DSO.
    QCOMPARE(device->metaObject()->className(), dso.className);
    QCOMPARE(device->script().isEmpty(), !dso.scripted);
    QVERIFY(!device->icon().isNull());

    // Setup download, a change on the DSO, upload: the DSO is as it was.
    const QString name = QLatin1String(dso.setting);
    const QString change = QStringLiteral("SIMulator:SETting '%1','%2'");
    QVERIFY(tell(*device, change.arg(name, dso.value)));
    const Outcome setup = run(*device, Request::Setup);
    QCOMPARE(setup.calls, 1);
    QVERIFY(setup.success);
    QVERIFY(!setup.data.isEmpty());
    const QJsonObject before = state(*device).value(QStringLiteral("settings")).toObject();
    QVERIFY(tell(*device, change.arg(name, dso.changedValue)));
    device->sendSetup(setup.data);
    QVERIFY(idle(*device));
    const QJsonObject restored = state(*device);
    QCOMPARE(restored.value(QStringLiteral("errors")).toArray(), QJsonArray());
    const QJsonObject settings = restored.value(QStringLiteral("settings")).toObject();
    QCOMPARE(settings.value(name).toString(), QLatin1String(dso.value));
    for (auto it = before.begin(); it != before.end(); ++it)
        QCOMPARE(settings.value(it.key()), it.value());

    // Measurements of channels 1 and 2.
    const Outcome first = run(*device, Request::Measure, 1);
    QVERIFY(first.success);
    QCOMPARE(first.value, dso.channel1);
    const Outcome second = run(*device, Request::Measure, 2);
    QVERIFY(second.success);
    QCOMPARE(second.value, dso.channel2);

    // The screenshot shows the DSO's screen, taken the path's way.
    QVERIFY(tell(*device, QStringLiteral("SIMulator:CLEar")));
    const Outcome screen = run(*device, Request::Screen);
    QVERIFY(screen.success);
    const QJsonObject shown = state(*device);
    QCOMPARE(screen.image.convertToFormat(QImage::Format_RGB32), expectedScreen(shown, dso));
    QVERIFY2(receivedHeaders(shown).contains(QByteArray(dso.screenCommand).toUpper()),
             QJsonDocument(shown.value(QStringLiteral("commands")).toArray()).toJson());
    QCOMPARE(shown.value(QStringLiteral("errors")).toArray(), QJsonArray());

    // What the DSO does not know shows as an error.
    QVERIFY(tell(*device, QStringLiteral("NOT:A:COMMand")));
    QCOMPARE(state(*device).value(QStringLiteral("errors")).toArray(),
             QJsonArray{QStringLiteral("-113,\"Undefined header\"")});
}

void TestVendorDrivers::timeoutRestored_data()
{
    QTest::addColumn<QByteArray>("model");
    QTest::addColumn<Request>("request");
    // The timeout the operation raises for its request.
    QTest::addColumn<int>("raised");
    QTest::addColumn<bool>("dsoAnswers");

    const struct
    {
        const char *name;
        const char *model;
        Request request;
        int raised;
    } operations[] = {
        {"Tektronix setup", "TDS3054C", Request::Setup, 10000},
        {"Tek3000 hard copy", "TDS3054C", Request::Screen, 7000},
        {"Tek5000 export", "TDS5104B", Request::Screen, 20000},
        {"Agilent setup", "DSO-X 3034A", Request::Setup, 6000},
        {"Agilent screenshot", "DSO-X 3034A", Request::Screen, 10000},
        {"Rohde & Schwarz setup", "RTP084", Request::Setup, 6000},
        {"Rohde & Schwarz screenshot", "RTP084", Request::Screen, 20000},
        {"LeCroy measurement", "WAVERUNNER 8104", Request::Measure, 10000},
        // Reading the panel setup leaves the timeout alone.
        {"LeCroy setup", "WAVERUNNER 8104", Request::Setup, 0},
    };
    for (const auto &operation : operations) {
        QTest::newRow(QByteArray(operation.name) + " succeeds")
            << QByteArray(operation.model) << operation.request << operation.raised << true;
        QTest::newRow(QByteArray(operation.name) + " fails")
            << QByteArray(operation.model) << operation.request << operation.raised << false;
    }
}

void TestVendorDrivers::timeoutRestored()
{
    QFETCH(QByteArray, model);
    QFETCH(Request, request);
    QFETCH(int, raised);
    QFETCH(bool, dsoAnswers);

    QVERIFY(indexOf(model) >= 0);
    const ModelledDso &dso = ModelledDsos[indexOf(model)];
    QVERIFY(start(QLatin1String(dso.family), QLatin1String(dso.identity)));
    const std::unique_ptr<VisaDevice> device = createDevice();
    QVERIFY(device);
    QVERIFY(device->script().isEmpty());
    if (!dsoAnswers)
        m_bed.stopInstrument();

    const ViUInt32 timeoutBefore = sessionTimeout(*device);
    ReportLog log;
    const Outcome outcome = run(*device, request);
    QCOMPARE(outcome.calls, 1);
    QCOMPARE(outcome.success, dsoAnswers);
    const QStringList changes = log.matching(QStringLiteral("DEBUG: Changing VISA timeout to "));
    if (raised == 0) {
        QCOMPARE(outcome.timeoutMs, timeoutBefore);
        QCOMPARE(changes, QStringList());
        return;
    }
    QCOMPARE(outcome.timeoutMs, ViUInt32(2000));
    QCOMPARE(changes,
             (QStringList{QStringLiteral("DEBUG: Changing VISA timeout to  %1 ms").arg(raised),
                          QStringLiteral("DEBUG: Changing VISA timeout to  2000 ms")}));
}

void TestVendorDrivers::plainDeviceAnswersFailure()
{
    QVERIFY(
        start(QStringLiteral("generic"), QStringLiteral("RIGOL TECHNOLOGIES,DS2072A,DS2A1,00.03")));
    const std::unique_ptr<VisaDevice> device = createDevice();
    QVERIFY(device);
    QCOMPARE(device->metaObject()->className(), "VisaDevice");
    QVERIFY(device->script().isEmpty());

    // Each answers before the call returns.
    int calls = 0;
    device->querySetup([&calls](bool ok, QByteArray data) { calls += !ok && data.isEmpty(); });
    device->queryMeasure(1, [&calls](bool ok, double value) { calls += !ok && value == 0.0; });
    device->queryScreenDump([&calls](bool ok, QImage image) { calls += !ok && image.isNull(); });
    QCOMPARE(calls, 3);
}

void TestVendorDrivers::tektronixHeaderForm()
{
    QVERIFY(
        start(QStringLiteral("tek3000"), QLatin1String(ModelledDsos[indexOf("TDS754D")].identity)));
    const std::unique_ptr<VisaDevice> device = createDevice();
    QVERIFY(device);
    QVERIFY(tell(*device, QStringLiteral("HEADer ON")));
    QCOMPARE(ask(*device, QStringLiteral("MEASUREMENT:MEAS2:VALUE?")),
             QByteArray("MEASUREMENT:MEAS2:VALUE 2.000000E+03\n"));

    const Outcome outcome = run(*device, Request::Measure, 2);
    QVERIFY(outcome.success);
    QCOMPARE(outcome.value, 2000.0);
}

void TestVendorDrivers::rohdeSchwarzSetupBlock()
{
    QVERIFY(
        start(QStringLiteral("rs-rtp"), QLatin1String(ModelledDsos[indexOf("RTP084")].identity)));
    const std::unique_ptr<VisaDevice> device = createDevice();
    QVERIFY(device);
    QVERIFY(tell(*device, QStringLiteral("SIMulator:CLEar")));
    const WrittenBlocks written(*device);

    QByteArray setup(1234, Qt::Uninitialized);
    for (int i = 0; i < setup.size(); ++i)
        setup[i] = char(i * 7);
    device->sendSetup(setup);
    QVERIFY(idle(*device));

    QTRY_COMPARE(written.blocks.size(), 1);
    QCOMPARE(written.blocks.first(), "MMEM:DATA 'C:\\halv\\velt_setup.dfl', #41234" + setup);
    const QJsonObject dso = state(*device);
    QCOMPARE(dso.value(QStringLiteral("commands")).toArray(),
             (QJsonArray{QStringLiteral("MMEM:MDIR 'C:\\halv'"),
                         QStringLiteral("MMEM:DATA 'C:\\halv\\velt_setup.dfl',#41234"),
                         QStringLiteral("MMEM:RCL 'C:\\halv\\velt_setup.dfl'"),
                         QStringLiteral("&GTL")}));
    QCOMPARE(dso.value(QStringLiteral("files"))
                 .toObject()
                 .value(QStringLiteral("C:/HALV/VELT_SETUP.DFL")),
             QJsonValue(1234));
}

void TestVendorDrivers::rohdeSchwarzReturnsToLocal_data()
{
    QTest::addColumn<Request>("request");
    QTest::addColumn<bool>("dsoAnswers");

    QTest::newRow("setup") << Request::Setup << true;
    QTest::newRow("setup fails") << Request::Setup << false;
    QTest::newRow("measurement") << Request::Measure << true;
    QTest::newRow("measurement fails") << Request::Measure << false;
    QTest::newRow("screenshot") << Request::Screen << true;
    QTest::newRow("screenshot fails") << Request::Screen << false;
}

void TestVendorDrivers::rohdeSchwarzReturnsToLocal()
{
    QFETCH(Request, request);
    QFETCH(bool, dsoAnswers);

    QVERIFY(
        start(QStringLiteral("rs-rtp"), QLatin1String(ModelledDsos[indexOf("RTP084")].identity)));
    const std::unique_ptr<VisaDevice> device = createDevice();
    QVERIFY(device);
    QVERIFY(tell(*device, QStringLiteral("SIMulator:CLEar")));
    if (!dsoAnswers)
        m_bed.stopInstrument();

    ReportLog log;
    const QString goToLocal = QStringLiteral("DEBUG: viWrite( \"&GTL\" ) called");
    const Outcome result = run(*device, request);
    QCOMPARE(result.calls, 1);
    QCOMPARE(result.success, dsoAnswers);
    QVERIFY(idle(*device));
    // Sent once, after the answer, as a request of its own, and written before
    // the callback runs: a request started from the callback never runs beside it.
    QCOMPARE(log.count(goToLocal), 1);
    const QStringList messages = result.messages;
    const QRegularExpression outcome(QStringLiteral("(DEBUG: Received: |WARNING: viWrite).*"));
    const QRegularExpression written(
        QStringLiteral("(DEBUG: viWrite\\(\\) OK|WARNING: viWrite).*"));
    QVERIFY(messages.indexOf(outcome) >= 0);
    QVERIFY(messages.indexOf(outcome) < messages.indexOf(goToLocal));
    QVERIFY(messages.indexOf(written, messages.indexOf(goToLocal)) > messages.indexOf(goToLocal));
    if (dsoAnswers) {
        const QJsonArray commands = state(*device).value(QStringLiteral("commands")).toArray();
        QCOMPARE(commands.last().toString(), QStringLiteral("&GTL"));
        QCOMPARE(receivedHeaders(state(*device)).count(QStringLiteral("&GTL")), 1);
    }
}

void TestVendorDrivers::lecroySetupThroughVbs_data()
{
    // Channel 1's label on the DSO, and as it stands in the "VBS" string.
    QTest::addColumn<QByteArray>("label");
    QTest::addColumn<QByteArray>("labelSent");

    QTest::newRow("no label") << QByteArray("\"\"") << QByteArray("\"\"");
    QTest::newRow("apostrophe") << QByteArray("\"Bob's probe\"") << QByteArray("\"Bob''s probe\"");
    // An X-Stream DSO's panel is in its Windows code page (here "\xB5" and
    // "\xE9" are the micro sign and e acute in Windows-1252).
    QTest::newRow("Windows-1252 label") << QByteArray("\"10 \xB5V\"") << QByteArray("\"10 \xB5V\"");
    QTest::newRow("apostrophe and Windows-1252 label")
        << QByteArray("\"Bob's 10 \xB5V \xE9t\xE9\"")
        << QByteArray("\"Bob''s 10 \xB5V \xE9t\xE9\"");
    QTest::newRow("UTF-8 label") << QByteArray("\"10 \xC2\xB5V\"")
                                 << QByteArray("\"10 \xC2\xB5V\"");
}

void TestVendorDrivers::lecroySetupThroughVbs()
{
    QFETCH(QByteArray, label);
    QFETCH(QByteArray, labelSent);

    QVERIFY(start(QStringLiteral("waverunner"),
                  QLatin1String(ModelledDsos[indexOf("WAVERUNNER 8104")].identity)));
    const std::unique_ptr<VisaDevice> device = createDevice();
    QVERIFY(device);
    const QByteArray setLabel = "SIMulator:SETting 'C1:LABEL','%1'";
    QVERIFY(
        tell(*device, QByteArray(setLabel).replace("%1", QByteArray(label).replace('\'', "''"))));

    // The panel's own lines only: no header, comments or empty lines.
    const WrittenBlocks written(*device);
    const Outcome setup = run(*device, Request::Setup);
    QVERIFY(setup.success);
    QVERIFY(setup.data.endsWith('\n'));
    const QByteArrayList lines = setup.data.chopped(1).split('\n');
    QVERIFY(lines.size() > 1);
    for (const QByteArray &line : lines)
        QVERIFY2(line.startsWith("app.") && !line.contains('\r'), line);
    QVERIFY(lines.contains("app.Acquisition.C1.LabelsText = " + label));

    // Upload after a change: the one "VBS" command restores the label exactly.
    QVERIFY(tell(*device, QByteArray(setLabel).replace("%1", "\"changed\"")));
    QVERIFY(tell(*device, QStringLiteral("SIMulator:CLEar")));
    device->sendSetup(setup.data);
    QVERIFY(idle(*device));
    QTRY_COMPARE(written.blocks.size(), 1);
    QCOMPARE(written.blocks.first(),
             "VBS '" + QByteArray(setup.data).replace(label, labelSent) + "'");
    const QJsonObject dso = state(*device);
    QCOMPARE(receivedHeaders(dso), QStringList{QStringLiteral("VBS")});
    QCOMPARE(dso.value(QStringLiteral("errors")).toArray(), QJsonArray());
    const QJsonObject settings = dso.value(QStringLiteral("settings")).toObject();
    QCOMPARE(settings.value(QStringLiteral("C1:LABEL")).toString().toLatin1(), label);
}

void TestVendorDrivers::learnStringCutShort_data()
{
    QTest::addColumn<QString>("identity");
    QTest::addColumn<bool>("scripted");

    QTest::newRow("Agilent class")
        << "AGILENT TECHNOLOGIES,DSO-X 3034A,MY52160123,02.43.2018020635" << false;
    QTest::newRow("keysight_infiniium script")
        << "KEYSIGHT TECHNOLOGIES,DSO-X 3024T,MY58100123,07.20.2019051434" << true;
}

// An InfiniiVision's learn string is the command that restores it, its setup
// a definite-length block behind ":SYST:SET ". One that ends before the data
// the block announces is no setup, whichever path reads it.
void TestVendorDrivers::learnStringCutShort()
{
    QFETCH(QString, identity);
    QFETCH(bool, scripted);
    QVERIFY(m_bed.startInstrument(
        Address,
        {QStringLiteral("--family"), QStringLiteral("infiniivision"), QStringLiteral("--idn"),
         identity, QStringLiteral("--truncate-block"), QStringLiteral("100")}));
    const std::unique_ptr<VisaDevice> device = createDevice();
    QVERIFY(device);
    QCOMPARE(device->script().isEmpty(), !scripted);

    const Outcome setup = run(*device, Request::Setup);
    QCOMPARE(setup.calls, 1);
    QVERIFY(!setup.success);
    QCOMPARE(setup.data, QByteArray());
    QCOMPARE(setup.messages.filter(QStringLiteral("WARNING: Block answer shorter than its header:"))
                 .size(),
             1);
}

QTEST_MAIN(TestVendorDrivers)
#include "tst_vendordrivers.moc"
