#include "tests/common/instrumenttestbed.h"
#include "tests/common/reportlog.h"

#include "app/checklogger.h"
#include "script/scriptevaluation.h"
#include "visa/visadevice.h"

#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSize>
#include <QTest>

#include <memory>

// The built-in driver scripts end to end: each DSO family of dsosim
// identifies itself, VisaDevice::create picks the family's script, and the
// wizard's requests run through that script over lanvisa. The simulator's
// state report shows what the DSO received and how its setup and files look
// afterwards.
class TestDriverScripts : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void scriptSelection_data();
    void scriptSelection();
    void setupRestored_data();
    void setupRestored();
    void measurements_data();
    void measurements();
    void measurementWithoutValue_data();
    void measurementWithoutValue();
    void screenshot_data();
    void screenshot();
    void waveform_data();
    void waveform();

private:
    // Starts the row's DSO and returns the device that VisaDevice::create
    // makes for it, connected.
    std::unique_ptr<VisaDevice> openRowDevice();

    InstrumentTestBed m_bed;
};

namespace {

const QString Address = QStringLiteral("127.0.0.160");
const QString Instrument = QStringLiteral("TCPIP0::127.0.0.160::INSTR");
constexpr int AnswerBoundMs = 30000;

// What one script function does on the DSO: the commands it sends, in order,
// and the session timeouts it sets. In a command, "%1" stands for the
// function's argument: the channel of a measurement, the setup's bytes of
// an upload.
struct Step
{
    QStringList commands;
    QList<int> timeouts;
};

// One DSO model and what its family's script does with it.
struct Family
{
    const char *tag;
    const char *simFamily;  // dsosim's name of the family
    const char *identity;   // its "*IDN?" answer
    const char *driverClass;
    // The script resource that selection chooses; none for a script that is
    // never chosen and is given to the device the way a test configuration
    // file gives its own.
    const char *selected;
    const char *script;
    // A setting the setup holds, changed by the family's own command; none
    // for a DSO whose script reads no setup.
    const char *change;
    Step loadSetup;
    Step sendSetup;
    Step measure;
    double values[2];  // channels 1 and 2
    // A measurement the DSO has no value for: a command that takes the value
    // away (or none), the channel asked for and why the script gives up.
    const char *removeValue;
    int channelWithoutValue;
    const char *failure;
    Step screenshot;
    QSize screen;
    Step waveform;  // no commands: the script has no waveforms
};

const Step TekLoadSetup{{"VERBOSE ON", "*LRN?"}, {10000, 2000}};
const Step TekSendSetup{{"%1"}, {}};
const Step TekMeasure{{"MEASUREMENT:MEAS%1:VALUE?"}, {}};
const Step TekScreenshot{
    {"FILESYSTEM:CWD \"C:\\\"", "FILESYSTEM:MKDIR \"halv\"", "SAVe:IMAGe:COMPosition INVErted",
     "SAVe:IMAGe \"C:\\halv\\halv.png\"", "*WAI", "FILESystem:READFile \"C:\\halv\\halv.png\"",
     "FILESystem:DELEte \"C:\\halv\\halv.png\""},
    {20000, 2000}};
const Step KeysightLoadSetup{{"*LRN?"}, {20000, 2000}};
const Step KeysightSendSetup{{":SYSTem:SETup %1"}, {}};
const Step KeysightMeasure{
    {":MEASure:STATistics CURRent", ":MEASure:SENDvalid OFF", ":MEASure:RESults?"}, {}};
const Step KeysightScreenshot{{":DISPlay:DATA? PNG"}, {20000, 2000}};
const Step RigolLoadSetup{{":SYSTem:SETup?"}, {6000, 2000}};
const Step RigolSendSetup{{":SYSTem:SETup %1"}, {6000, 2000}};
const Step RigolMeasure{{":MEASure:STATistic:item? CURRent,VBASe,CHANnel%1"}, {}};
const Step RigolScreenshot{{":DISPlay:DATA? ON,ON,PNG"}, {20000, 2000}};
const Step YokogawaRemote{{":COMMUNICATE:REMOTE ON", ":COMMUNICATE:REMOTE OFF"}, {}};

const Family Families[] = {
    {"tek_mso MSO58LP",
     "tektronix",
     "TEKTRONIX,MSO58LP,C048213,CF:91.1CT FV:1.44.3.433",
     "Tek5000",
     "tek_mso.js",
     "tek_mso.js",
     "HORIZONTAL:MODE:SCALE 1E-3",
     TekLoadSetup,
     TekSendSetup,
     TekMeasure,
     {1000, 2000},
     nullptr,
     5,
     "The DSO's answer is empty",
     TekScreenshot,
     QSize(1920, 1080),
     {}},
    {"tek_mso DPO7254C",
     "tektronix",
     "TEKTRONIX,DPO7254C,C300789,CF:91.1CT FV:10.14.1",
     "Tek5000",
     "tek_mso.js",
     "tek_mso.js",
     "HOR:MOD:SCA 2E-6",
     TekLoadSetup,
     TekSendSetup,
     TekMeasure,
     {1000, 2000},
     nullptr,
     5,
     "The DSO's answer is empty",
     TekScreenshot,
     QSize(1024, 768),
     {}},
    {"tek_mso MSO24",
     "tektronix",
     "TEKTRONIX,MSO24,C012845,CF:91.1CT FV:2.2.2.1088",
     "Tek3000",
     "tek_mso.js",
     "tek_mso.js",
     "CH2:SCALE 0.5",
     TekLoadSetup,
     TekSendSetup,
     TekMeasure,
     {1000, 2000},
     nullptr,
     5,
     "The DSO's answer is empty",
     TekScreenshot,
     QSize(1280, 800),
     {}},
    {"lecroy_waveace WaveAce 2024",
     "lecroy",
     "LECROY,WAVEACE2024,LCRY3702N14567,6.01.01.27",
     "Lecroy",
     "lecroy_waveace.js",
     "lecroy_waveace.js",
     "TDIV 1E-3",
     {{"PNSU?"}, {6000, 2000}},
     {{"%1"}, {}},
     {{"PAVA? CUST%1"}, {}},
     {2, 2000},
     "C2:TRA OFF",
     2,
     "The DSO's answer is not a number: \\\"****Hz\\\"",
     {{"HARDCOPY_SETUP DEV,PNG,FORMAT,LANDSCAPE,BCKG,WHITE,DEST,REMOTE,AREA,FULLSCREEN",
       "SCREEN_DUMP"},
      {20000, 2000}},
     QSize(320, 240),
     {}},
    {"keysight_infiniium capitals",
     "keysight",
     "KEYSIGHT TECHNOLOGIES,DSO-S 254A,MY55160120,05.71.01102",
     "Agilent",
     "keysight_infiniium.js",
     "keysight_infiniium.js",
     ":TIMebase:SCALe 1E-3",
     KeysightLoadSetup,
     KeysightSendSetup,
     KeysightMeasure,
     {1000, 1},
     ":MEASure:CLEar",
     1,
     "The DSO shows no measurement for channel 1",
     KeysightScreenshot,
     QSize(1024, 768),
     {}},
    {"keysight_infiniium mixed case",
     "keysight",
     "Keysight Technologies,DSOS104A,MY57400171,06.10.00301",
     "Agilent",
     "keysight_infiniium.js",
     "keysight_infiniium.js",
     ":TIM:SCAL 2E-9",
     KeysightLoadSetup,
     KeysightSendSetup,
     KeysightMeasure,
     {1000, 1},
     ":MEASure:CLEar",
     2,
     "The DSO shows no measurement for channel 2",
     KeysightScreenshot,
     QSize(1024, 768),
     {}},
    {"rigol_1000z DS1054Z",
     "rigol",
     "RIGOL TECHNOLOGIES,DS1054Z,DS1ZA172215665,00.04.04.SP4",
     "VisaDevice",
     "rigol_1000z.js",
     "rigol_1000z.js",
     ":TIMebase:MAIN:SCALe 1E-3",
     RigolLoadSetup,
     RigolSendSetup,
     RigolMeasure,
     {-1, -0.4},
     nullptr,
     5,
     "The DSO's answer is empty",
     RigolScreenshot,
     QSize(800, 480),
     {}},
    {"rigol_1000z MSO1104Z",
     "rigol",
     "RIGOL TECHNOLOGIES,MSO1104Z,DS1ZC204807003,00.04.04.SP4",
     "VisaDevice",
     "rigol_1000z.js",
     "rigol_1000z.js",
     ":CHAN2:SCAL 0.2",
     RigolLoadSetup,
     RigolSendSetup,
     RigolMeasure,
     {-1, -0.4},
     nullptr,
     5,
     "The DSO's answer is empty",
     RigolScreenshot,
     QSize(800, 480),
     {}},
    // Never selected; it reads no setup and ends load_setup with an error.
    {"yokogawa DL850EV",
     "yokogawa",
     "YOKOGAWA,710130,91T524631,F2.42",
     "VisaDevice",
     nullptr,
     "yokogawa.js",
     nullptr,
     {YokogawaRemote.commands, {6000, 2000}},
     YokogawaRemote,
     {{":COMMUNICATE:REMOTE ON", ":COMMUNICATE:HEADER OFF", ":MEASURE:CHANNEL%1:AVERage:VALUE?",
       ":COMMUNICATE:REMOTE OFF"},
      {}},
     {0, 0.1},
     nullptr,
     5,
     "The DSO's answer is empty",
     {{":COMMUNICATE:REMOTE ON", ":IMAGE:BACKGROUND NORMAL", ":IMAGE:FORMAT PNG",
       ":IMAGE:TONE REVERSE", ":IMAGe:SEND?", ":COMMUNICATE:REMOTE OFF"},
      {20000, 2000}},
     QSize(1024, 768),
     {}},
};

const Family &currentFamily()
{
    for (const Family &family : Families) {
        if (qstrcmp(family.tag, QTest::currentDataTag()) == 0)
            return family;
    }
    qFatal("no family %s", QTest::currentDataTag());
}

void addFamilyRows()
{
    QTest::addColumn<int>("unused");
    for (const Family &family : Families)
        QTest::newRow(family.tag) << 0;
}

QString resourcePath(const char *script)
{
    return QStringLiteral(":/devices/") + QLatin1String(script);
}

// How the DSO lists a program message it received: one entry per command,
// a block argument by its header alone.
QStringList receivedAs(const QByteArray &message)
{
    const int block = message.indexOf(" #");
    if (block >= 0 && block + 2 < message.size()) {
        const int digits = message.at(block + 2) - '0';
        return {QString::fromLatin1(message.left(block + 3 + digits))};
    }
    return QString::fromLatin1(message.trimmed()).split(QLatin1Char(';'));
}

// The commands of step with its argument put in.
QStringList expectedCommands(const Step &step, const QByteArray &argument)
{
    QStringList commands;
    for (const QString &command : step.commands)
        commands += receivedAs(command.toLatin1().replace("%1", argument));
    return commands;
}

QStringList strings(const QJsonValue &value)
{
    QStringList list;
    for (const QJsonValue &entry : value.toArray())
        list.append(entry.toString());
    return list;
}

// The simulator's report of its state (SimStateReport), asked for through the
// device itself.
QJsonObject simulatorState(VisaDevice &device)
{
    bool answered = false;
    QByteArray answer;
    device.queryCommand(QStringLiteral("SIMulator:STATe?"), [&](bool ok, QByteArray data) {
        answered = true;
        answer = ok ? data : QByteArray();
    });
    static_cast<void>(QTest::qWaitFor([&answered] { return answered; }, AnswerBoundMs));
    return QJsonDocument::fromJson(answer).object();
}

// One member of a state report as JSON text, so that a failed comparison
// shows it.
QString member(const QJsonObject &state, const char *key)
{
    const QJsonValue value = state.value(QLatin1String(key));
    return QString::fromUtf8(QJsonDocument(QJsonArray{value}).toJson(QJsonDocument::Compact));
}

// Forgets the commands received so far, so that the next request's show alone.
bool clearReceived(VisaDevice &device)
{
    device.sendCommand(QStringLiteral("SIMulator:CLEar"));
    return QTest::qWaitFor([&device] { return !device.inProgress(); }, AnswerBoundMs);
}

QList<int> timeoutsLogged(const ReportLog &log)
{
    const QString prefix = QStringLiteral("DEBUG: Changing VISA timeout to  ");
    QList<int> timeouts;
    for (QString line : log.matching(prefix))
        timeouts.append(line.remove(prefix).section(QLatin1Char(' '), 0, 0).toInt());
    return timeouts;
}

// Checks what one request did on the DSO: the commands it received in order,
// the timeouts the script set, and that the DSO understood every command.
void checkStep(const QJsonObject &state, const ReportLog &log, const Step &step,
               const QByteArray &argument = QByteArray())
{
    QCOMPARE(strings(state.value(QStringLiteral("commands"))), expectedCommands(step, argument));
    QCOMPARE(timeoutsLogged(log), step.timeouts);
    QCOMPARE(strings(state.value(QStringLiteral("errors"))), QStringList());
}

struct Download
{
    int calls = 0;
    bool success = false;
    QByteArray setup;
};

Download loadSetup(VisaDevice &device)
{
    Download result;
    device.querySetup([&result](bool ok, QByteArray data) {
        ++result.calls;
        result.success = ok;
        result.setup = data;
    });
    static_cast<void>(QTest::qWaitFor([&result] { return result.calls > 0; }, AnswerBoundMs));
    return result;
}

struct Measurement
{
    int calls = 0;
    bool success = false;
    double value = 0;
};

Measurement measure(VisaDevice &device, int channel)
{
    Measurement result;
    device.queryMeasure(channel, [&result](bool ok, double value) {
        ++result.calls;
        result.success = ok;
        result.value = value;
    });
    static_cast<void>(QTest::qWaitFor([&result] { return result.calls > 0; }, AnswerBoundMs));
    return result;
}

}  // namespace

void TestDriverScripts::initTestCase()
{
    CheckLogger::instance();
    QVERIFY(m_bed.configure());
}

std::unique_ptr<VisaDevice> TestDriverScripts::openRowDevice()
{
    const Family &family = currentFamily();
    if (!m_bed.startInstrument(Address,
                               {QStringLiteral("--family"), QLatin1String(family.simFamily),
                                QStringLiteral("--idn"), QLatin1String(family.identity)}))
        return nullptr;
    // As discovery does: the record of a device that identified the DSO.
    VisaDevice found(Instrument);
    if (!InstrumentTestBed::connectDevice(found))
        return nullptr;
    std::unique_ptr<VisaDevice> device(VisaDevice::create(found.toHash()));
    if (!family.selected)
        device->setScript(ScriptEvaluation::read(resourcePath(family.script)));
    if (!InstrumentTestBed::connectDevice(*device) || !clearReceived(*device))
        return nullptr;
    return device;
}

void TestDriverScripts::scriptSelection_data()
{
    addFamilyRows();
}

void TestDriverScripts::scriptSelection()
{
    const Family &family = currentFamily();
    QVERIFY(
        m_bed.startInstrument(Address, {QStringLiteral("--family"), QLatin1String(family.simFamily),
                                        QStringLiteral("--idn"), QLatin1String(family.identity)}));
    VisaDevice found(Instrument);
    QVERIFY(InstrumentTestBed::connectDevice(found));
    QCOMPARE(found.deviceManufacturer() + QLatin1Char(',') + found.deviceModel(),
             QString::fromLatin1(family.identity).section(QLatin1Char(','), 0, 1));

    ReportLog log;
    const std::unique_ptr<VisaDevice> device(VisaDevice::create(found.toHash()));
    QCOMPARE(QLatin1String(device->metaObject()->className()), QLatin1String(family.driverClass));
    const QStringList chosen = log.matching(QStringLiteral("DEBUG: The priority is higher, using"));
    if (family.selected) {
        const QString path = resourcePath(family.selected);
        QCOMPARE(chosen, QStringList{"DEBUG: The priority is higher, using  \"" + path + '"'});
        QCOMPARE(device->script(), ScriptEvaluation::read(path));
        QVERIFY(!device->script().isEmpty());
    } else {
        QCOMPARE(chosen, QStringList());
        QCOMPARE(device->script(), QString());
        const QString path = resourcePath(family.script);
        QCOMPARE(log.count("DEBUG: \"" + path + "\" : match_dso() returned:  -1"), 1);
    }
}

void TestDriverScripts::setupRestored_data()
{
    addFamilyRows();
}

void TestDriverScripts::setupRestored()
{
    const Family &family = currentFamily();
    const std::unique_ptr<VisaDevice> device = openRowDevice();
    QVERIFY(device);

    ReportLog loadLog;
    const Download first = loadSetup(*device);
    QCOMPARE(first.calls, 1);
    const QJsonObject downloaded = simulatorState(*device);
    checkStep(downloaded, loadLog, family.loadSetup);
    const QJsonObject before = downloaded.value(QStringLiteral("settings")).toObject();
    QByteArray setup = first.setup;
    QStringList changedNames;
    QJsonObject changed;
    if (family.change) {
        QVERIFY(first.success);
        QVERIFY2(setup.size() > 100, setup.constData());
        bool done = false;
        device->queryCommandList(
            QVariantList{QString::fromLatin1(family.change), QStringLiteral("*OPC?")},
            [&done](bool ok, QByteArray) { done = ok; });
        QTRY_VERIFY_WITH_TIMEOUT(done, AnswerBoundMs);
        changed = simulatorState(*device).value(QStringLiteral("settings")).toObject();
        for (const QString &name : changed.keys()) {
            if (changed.value(name) != before.value(name))
                changedNames.append(name);
        }
        QVERIFY(!changedNames.isEmpty());
    } else {
        // A DSO without a setup to read: the request fails instead of
        // handing back nothing as a setup.
        QVERIFY(!first.success);
        QCOMPARE(loadLog.matching(QStringLiteral("DEBUG: Uncaught exception at line")).size(), 1);
        setup = "SETUP";
    }
    QVERIFY(clearReceived(*device));

    ReportLog sendLog;
    device->sendSetup(setup);
    QTRY_VERIFY_WITH_TIMEOUT(!device->inProgress(), AnswerBoundMs);
    const QJsonObject restored = simulatorState(*device);
    checkStep(restored, sendLog, family.sendSetup, setup);
    QCOMPARE(member(restored, "files"), member(downloaded, "files"));
    // Every setting the DSO had is back; the setup may also spell out
    // settings that were at their power-on values.
    const QJsonObject after = restored.value(QStringLiteral("settings")).toObject();
    for (const QString &name : before.keys())
        QCOMPARE(after.value(name).toString(), before.value(name).toString());
    for (const QString &name : changedNames)
        QVERIFY2(after.value(name) != changed.value(name), qPrintable(name));
    if (family.change) {
        // And the DSO hands out the setup it had before the change.
        const Download second = loadSetup(*device);
        QVERIFY(second.success);
        QCOMPARE(second.setup, first.setup);
    }
}

void TestDriverScripts::measurements_data()
{
    addFamilyRows();
}

void TestDriverScripts::measurements()
{
    const Family &family = currentFamily();
    const std::unique_ptr<VisaDevice> device = openRowDevice();
    QVERIFY(device);

    for (int channel = 1; channel <= 2; ++channel) {
        ReportLog log;
        const Measurement measurement = measure(*device, channel);
        QCOMPARE(measurement.calls, 1);
        QVERIFY(measurement.success);
        QCOMPARE(measurement.value, family.values[channel - 1]);
        checkStep(simulatorState(*device), log, family.measure, QByteArray::number(channel));
        QVERIFY(clearReceived(*device));
    }
}

void TestDriverScripts::measurementWithoutValue_data()
{
    addFamilyRows();
}

void TestDriverScripts::measurementWithoutValue()
{
    const Family &family = currentFamily();
    const std::unique_ptr<VisaDevice> device = openRowDevice();
    QVERIFY(device);
    if (family.removeValue) {
        bool removed = false;
        device->queryCommandList(
            QVariantList{QString::fromLatin1(family.removeValue), QStringLiteral("*OPC?")},
            [&removed](bool ok, QByteArray) { removed = ok; });
        QTRY_VERIFY_WITH_TIMEOUT(removed, AnswerBoundMs);
        QVERIFY(clearReceived(*device));
    }

    ReportLog log;
    const Measurement measurement = measure(*device, family.channelWithoutValue);
    QCOMPARE(measurement.calls, 1);
    QVERIFY(!measurement.success);
    const QStringList why = log.matching(QStringLiteral("DEBUG: Uncaught exception at line"));
    QCOMPARE(why.size(), 1);
    QVERIFY2(why.first().contains(QLatin1String(family.failure)), qPrintable(why.first()));
    // The script still ends as it does with a value (handing the DSO back to
    // its front panel where it does so).
    QCOMPARE(strings(simulatorState(*device).value(QStringLiteral("commands"))),
             expectedCommands(family.measure, QByteArray::number(family.channelWithoutValue)));
}

void TestDriverScripts::screenshot_data()
{
    addFamilyRows();
}

void TestDriverScripts::screenshot()
{
    const Family &family = currentFamily();
    const std::unique_ptr<VisaDevice> device = openRowDevice();
    QVERIFY(device);
    const QString files = member(simulatorState(*device), "files");

    ReportLog log;
    int calls = 0;
    bool success = false;
    QImage image;
    device->queryScreenDump([&](bool ok, QImage received) {
        ++calls;
        success = ok;
        image = received;
    });
    QTRY_COMPARE_WITH_TIMEOUT(calls, 1, AnswerBoundMs);
    QVERIFY(success);
    QCOMPARE(image.size(), family.screen);
    const QJsonObject state = simulatorState(*device);
    checkStep(state, log, family.screenshot);
    // The image file does not stay behind on the DSO.
    QCOMPARE(member(state, "files"), files);
}

void TestDriverScripts::waveform_data()
{
    addFamilyRows();
}

void TestDriverScripts::waveform()
{
    const Family &family = currentFamily();
    const std::unique_ptr<VisaDevice> device = openRowDevice();
    QVERIFY(device);

    const bool available = !family.waveform.commands.isEmpty();
    QCOMPARE(device->isWaveformAvailable(), available);
    ReportLog log;
    int calls = 0;
    bool success = false;
    QByteArray data;
    device->queryWaveform(2, [&](bool ok, QByteArray received) {
        ++calls;
        success = ok;
        data = received;
    });
    QTRY_COMPARE_WITH_TIMEOUT(calls, 1, AnswerBoundMs);
    QCOMPARE(success, available);
    QCOMPARE(data.isEmpty(), !available);
    checkStep(simulatorState(*device), log, family.waveform, "2");
    if (!available)
        QCOMPARE(log.count(QStringLiteral("DEBUG: Failed to find js function:  \"get_waveform\"")),
                 1);
}

QTEST_MAIN(TestDriverScripts)
#include "tst_driverscripts.moc"
