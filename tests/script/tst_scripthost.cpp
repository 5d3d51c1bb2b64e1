/*
 * Runs small driver scripts through a connected VisaDevice and compares the outcome of each
 * request with what the callback, the log and the session show. One simulated instrument is
 * started for the whole run, while init() connects a new device before each test and each table
 * row, so that a script or timeout set by one row doesn't reach the next. Most tests set a script,
 * open a ReportLog, send a request through run() and then check the returned Outcome and the log
 * lines. The last test needs no instrument: it puts a VisaJsEngine without a device into an engine
 * of its own.
 */
#include "tests/common/instrumenttestbed.h"
#include "tests/common/logcapture.h"
#include "tests/common/reportlog.h"

#include "app/checklogger.h"
#include "script/visajsengine.h"
#include "visa/visadevice.h"
#include "visa/visalibrary.h"

#include <QJSEngine>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>

// The script host: how a request runs one driver script function, what the
// script sees, how its result becomes the request's outcome and what is
// logged when it goes wrong. Scripts are set with setScript and talk to a
// generic dsosim instrument through lanvisa.
class TestScriptHost : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void requestOutcome_data();
    void requestOutcome();
    void emptyWritesSendNothing_data();
    void emptyWritesSendNothing();
    void writeSendsBytesReadReturnsAnswer_data();
    void writeSendsBytesReadReturnsAnswer();
    void setupReachesScriptAsByteArray();
    void readTimeoutGivesEmptyArray();
    void globalsDoNotSurviveRequest();
    void screenshotThatIsNoImage();
    void measurementFromAnswer_data();
    void measurementFromAnswer();
    void arraysBeyondTheSumFailTheRequest();
    void stoppedRequestRestoresTimeout();
    void waveformAvailability_data();
    void waveformAvailability();
    void consoleLog_data();
    void consoleLog();
    void localeCallsLeaveDefault_data();
    void localeCallsLeaveDefault();
    void withoutDeviceNothingHappens();

private:
    InstrumentTestBed m_bed;
    // Declared after m_bed and therefore destroyed before it, so the device goes while the test
    // bed still exists.
    std::unique_ptr<VisaDevice> m_device;
};

namespace {

const QString Address = QStringLiteral("127.0.0.140");
// Has to name the same address as Address: the simulator is started on that one, and the device
// opens this one.
const QString Instrument = QStringLiteral("TCPIP0::127.0.0.140::INSTR");
// Given to the simulator at its start and expected back, byte for byte, by the test that writes
// "*IDN?".
const QString Identity = QStringLiteral("DSOSIM,SCRIPTHOST,SN0140,1.0");
constexpr int AnswerBoundMs = 20000;
// Not 0 or 1, so that a script that returns channel * 1.25 shows whether the channel was really
// passed on: 2 * 1.25 = 2.5.
constexpr int MeasuredChannel = 2;

enum class Request { Setup, Measure, Waveform };

// The outcome of one request, as its callback reported it.
struct Outcome
{
    // A count and not a flag: 0 means that the bound passed without an answer, and the tests
    // expect exactly 1.
    int calls = 0;
    bool success = false;
    QByteArray data;
    double value = 0.0;
};

// Runs one request and waits (bounded) for its callback.
Outcome run(VisaDevice &device, Request request)
{
    Outcome outcome;
    // Setup and waveform requests both deliver bytes and share this callback. A measurement has
    // its own, so the field that a request doesn't fill keeps its initial value, which
    // requestOutcome checks.
    const auto bytes = [&outcome](bool ok, QByteArray data) {
        ++outcome.calls;
        outcome.success = ok;
        outcome.data = data;
    };
    switch (request) {
        case Request::Setup:
            device.querySetup(bytes);
            break;
        case Request::Waveform:
            device.queryWaveform(MeasuredChannel, bytes);
            break;
        case Request::Measure:
            device.queryMeasure(MeasuredChannel, [&outcome](bool ok, double value) {
                ++outcome.calls;
                outcome.success = ok;
                outcome.value = value;
            });
            break;
    }
    // A request that never answers shows as no call at all.
    static_cast<void>(QTest::qWaitFor([&outcome] { return outcome.calls > 0; }, AnswerBoundMs));
    return outcome;
}

// A script body that makes new byte arrays until the request's sum stops it.
const QString RunawayArrays = QStringLiteral(
    "for (;;) {\n"
    "    var bytes = QByteArray.createByteArray();\n"
    "    bytes.resize(64 << 20);\n"
    "}");

// A driver script whose get_measure runs body (with channel in scope).
QString measuring(const QString &body)
{
    // The script evaluates to an object that holds the driver functions. The body starts on the
    // third line of the text, which is why rows with an error in their first body line expect "at
    // line  3".
    return QStringLiteral(
               "(function () {\n"
               "    return { get_measure: function (channel) {\n%1\n} };\n"
               "})()")
        .arg(body);
}

}  // namespace

// Makes the enum usable as a table column in addColumn and QFETCH. The macro has to stand outside
// any namespace.
Q_DECLARE_METATYPE(Request)

void TestScriptHost::initTestCase()
{
    CheckLogger::instance();
    QVERIFY(m_bed.configure());
    QVERIFY(m_bed.startInstrument(Address, {QStringLiteral("--idn"), Identity}));
}

void TestScriptHost::init()
{
    // The new device is constructed before the assignment destroys the old one. Connecting is a
    // separate step, so it happens only after the old device is gone.
    m_device = std::make_unique<VisaDevice>(Instrument);
    QVERIFY(InstrumentTestBed::connectDevice(*m_device));
}

// A failed request reports the value 0.0 together with false. Some failures are quiet, such as a
// result of the wrong type; a missing function or an exception has to leave one line in the log.
void TestScriptHost::requestOutcome_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<Request>("request");
    QTest::addColumn<bool>("success");
    QTest::addColumn<double>("value");
    // The log line that tells why, or nothing for a quiet outcome.
    QTest::addColumn<QString>("logged");

    QTest::newRow("number") << measuring("return channel * 1.25;") << Request::Measure << true
                            << 2.5 << QString();
    // The value 0.0 is also what a failure carries, so only the success flag tells the two apart.
    QTest::newRow("zero is a value")
        << measuring("return 0;") << Request::Measure << true << 0.0 << QString();
    // A negative time must not turn into an endless sleep of the worker.
    QTest::newRow("negative sleep")
        << measuring("VISA.sleep(-1); return 3;") << Request::Measure << true << 3.0 << QString();
    // The result isn't converted: a text that reads like a number still fails the measurement.
    QTest::newRow("numeric string is no number")
        << measuring("return \"1.5\";") << Request::Measure << false << 0.0 << QString();
    QTest::newRow("string is no byte array")
        << "({ load_setup: function () { return \"SETUP\"; } })" << Request::Setup << false << 0.0
        << QString();
    QTest::newRow("missing measure function")
        << "({ load_setup: function () { return 1; } })" << Request::Measure << false << 0.0
        << "DEBUG: Failed to find js function:  \"get_measure\"";
    QTest::newRow("missing waveform function")
        << measuring("return 1;") << Request::Waveform << false << 0.0
        << "DEBUG: Failed to find js function:  \"get_waveform\"";
    // The script is valid and evaluates to the number 42. Looking up load_setup on it finds no
    // function, so it is reported like a missing one.
    QTest::newRow("completion is no object")
        << "42" << Request::Setup << false << 0.0
        << "DEBUG: Failed to find js function:  \"load_setup\"";
    // Only the start of the line is given, since requestOutcome compares with startsWith and the
    // rest is the wording of the engine.
    QTest::newRow("syntax error") << measuring("return 1 +;") << Request::Measure << false << 0.0
                                  << "DEBUG: Uncaught exception at line  3 : \"SyntaxError:";
    QTest::newRow("thrown error")
        << measuring("throw new Error(\"the DSO gave no answer\");") << Request::Measure << false
        << 0.0 << "DEBUG: Uncaught exception at line  3 : \"Error: the DSO gave no answer\"";
    QTest::newRow("error in load_setup")
        << "({ load_setup: function () { return undefinedName.size(); } })" << Request::Setup
        << false << 0.0
        << "DEBUG: Uncaught exception at line  1 : \"ReferenceError: undefinedName is not "
           "defined\"";
}

void TestScriptHost::requestOutcome()
{
    QFETCH(QString, script);
    QFETCH(Request, request);
    QFETCH(bool, success);
    QFETCH(double, value);
    QFETCH(QString, logged);

    m_device->setScript(script);
    // The lines of a ReportLog begin with a level such as "DEBUG: ", unlike those of the
    // LogCapture used in the last test.
    ReportLog log;
    const Outcome outcome = run(*m_device, request);

    QCOMPARE(outcome.calls, 1);
    QCOMPARE(outcome.success, success);
    QCOMPARE(outcome.value, value);
    QCOMPARE(outcome.data, QByteArray());
    // Both kinds of explanation go into one list, so a quiet row must have neither and a failing
    // row can't log one of each.
    const QStringList explanations = log.matching(QStringLiteral("DEBUG: Uncaught exception")) +
                                     log.matching(QStringLiteral("DEBUG: Failed to find js"));
    if (logged.isEmpty()) {
        QCOMPARE(explanations, QStringList());
    } else {
        // Checked before first() is called, which needs a list that isn't empty; a failed QCOMPARE
        // leaves the function.
        QCOMPARE(explanations.size(), 1);
        QVERIFY2(explanations.first().startsWith(logged), qPrintable(explanations.first()));
    }
}

void TestScriptHost::emptyWritesSendNothing_data()
{
    QTest::addColumn<QString>("call");
    QTest::newRow("number") << "VISA.write(42);";
    QTest::newRow("empty string") << "VISA.write(\"\");";
    QTest::newRow("no argument") << "VISA.write();";
    // A size property doesn't make an object a byte array, so there are no bytes to send.
    QTest::newRow("object") << "VISA.write({ size: 5 });";
    QTest::newRow("empty byte array") << "VISA.write(QByteArray.createByteArray());";
}

void TestScriptHost::emptyWritesSendNothing()
{
    QFETCH(QString, call);
    // The 7 comes back only if the write neither threw nor ended the script.
    m_device->setScript(measuring(call + QStringLiteral(" return 7;")));
    ReportLog log;
    const Outcome outcome = run(*m_device, Request::Measure);

    // The script goes on after the refused write.
    QVERIFY(outcome.success);
    QCOMPARE(outcome.value, 7.0);
    QCOMPARE(log.count(QStringLiteral("DEBUG: data is empty, nothing will be written to device!")),
             1);
    // The refusal comes before the VISA call, so not even a write of zero bytes is logged.
    QCOMPARE(log.matching(QStringLiteral("DEBUG: viWrite(")), QStringList());
}

void TestScriptHost::writeSendsBytesReadReturnsAnswer_data()
{
    // Each entry is a JavaScript expression that is pasted as the argument of VISA.write. The byte
    // array therefore comes from a function called on the spot.
    QTest::addColumn<QString>("command");
    QTest::newRow("string") << "\"*IDN?\"";
    QTest::newRow("byte array") << "(function () {\n"
                                   "    var bytes = QByteArray.createByteArray();\n"
                                   "    bytes.append(\"*IDN?\");\n"
                                   "    return bytes; })()";
}

void TestScriptHost::writeSendsBytesReadReturnsAnswer()
{
    QFETCH(QString, command);
    // load_setup is used because its result is delivered as bytes, so the answer can be compared
    // without any conversion to a number.
    m_device->setScript(QStringLiteral("({ load_setup: function () {\n"
                                       "    VISA.write(%1);\n"
                                       "    return VISA.read(); } })")
                            .arg(command));
    ReportLog log;
    const Outcome outcome = run(*m_device, Request::Setup);

    QVERIFY(outcome.success);
    QCOMPARE(outcome.data, Identity.toUtf8() + '\n');  // unchanged, terminator included
    QCOMPARE(log.count(QStringLiteral("DEBUG: viWrite( \"*IDN?\" ) called")), 1);
    QCOMPARE(log.count(QStringLiteral("DEBUG: data is empty, nothing will be written to device!")),
             0);
    QCOMPARE(log.count(QStringLiteral("DEBUG: ##### Calling JS function ' \"load_setup\" '")), 1);
}

void TestScriptHost::setupReachesScriptAsByteArray()
{
    // Not plain text, so the write hands the exact bytes to the report.
    const QByteArray setup = QByteArray("SETUP\x00\x01\xff", 8).repeated(10);
    m_device->setScript(
        QStringLiteral("({ send_setup: function (setup) { VISA.write(setup); } })"));
    // Set up before the request starts, so that the block can't be reported unnoticed.
    QSignalSpy blocks(m_device.get(), &VisaDevice::logBinaryData);
    m_device->sendSetup(setup);
    // Without this check the wait below would also pass if the request had never started.
    // sendSetup gets no callback here, so inProgress() is the sign of its end.
    QVERIFY(m_device->inProgress());
    QTRY_VERIFY_WITH_TIMEOUT(!m_device->inProgress(), AnswerBoundMs);

    QCOMPARE(blocks.count(), 1);
    // All 80 bytes have to arrive, 8 bytes repeated 10 times. A detour through text could cut them
    // at the zero byte or change the 0xff.
    QCOMPARE(blocks.at(0).at(0).toByteArray(), setup);
}

void TestScriptHost::readTimeoutGivesEmptyArray()
{
    // The simulator leaves this query unanswered. The timeout of 300 ms keeps the wait short, and
    // the script sets 2000 ms again before it returns.
    m_device->setScript(
        measuring("VISA.changeTimeout(300);\n"
                  "VISA.write(\"TEST:HANG?\");\n"
                  "var answer = VISA.read();\n"
                  "VISA.changeTimeout(2000);\n"
                  "return answer.size() + 100;"));
    ReportLog log;
    const Outcome outcome = run(*m_device, Request::Measure);

    QVERIFY(outcome.success);
    // 100 means a size of 0 plus 100. Had read() returned null or undefined, calling size() would
    // have thrown and the request would have failed.
    QCOMPARE(outcome.value, 100.0);
    // The missed answer is a warning in the log and not an error in the script, so a driver has to
    // look at the size itself.
    QCOMPARE(log.count(QStringLiteral("WARNING: Failed to read data to visa device")), 1);
    QCOMPARE(log.count(QStringLiteral("DEBUG: Changing VISA timeout to  300 ms")), 1);
}

void TestScriptHost::globalsDoNotSurviveRequest()
{
    // Assigning without var creates a global variable. If both requests shared a global object,
    // the second would find leftover defined and return 2.
    m_device->setScript(
        measuring("var fresh = typeof leftover === \"undefined\";\n"
                  "leftover = 5;\n"
                  "return fresh ? 1 : 2;"));
    const Outcome first = run(*m_device, Request::Measure);
    const Outcome second = run(*m_device, Request::Measure);
    QVERIFY(first.success);
    QCOMPARE(first.value, 1.0);
    QVERIFY(second.success);
    QCOMPARE(second.value, 1.0);
}

void TestScriptHost::screenshotThatIsNoImage()
{
    m_device->setScript(
        QStringLiteral("({ get_screenshot: function () {\n"
                       "    var bytes = QByteArray.createByteArray();\n"
                       "    bytes.append(\"no image\");\n"
                       "    return bytes; } })"));
    ReportLog log;
    int calls = 0;
    bool success = false;
    // Starts as a valid picture of one pixel, so the null image checked below can only have come
    // from the callback.
    QImage image(1, 1, QImage::Format_RGB32);
    m_device->queryScreenDump([&](bool ok, QImage received) {
        ++calls;
        success = ok;
        image = received;
    });
    QTRY_COMPARE_WITH_TIMEOUT(calls, 1, AnswerBoundMs);
    // Success means that the script returned bytes. That they are no picture shows only in the
    // null image and the two warnings.
    QVERIFY(success);
    QVERIFY(image.isNull());
    // "no image" has 8 characters, so the 8 shows that the data arrived whole.
    QCOMPARE(log.count(QStringLiteral("DEBUG: received picture data:  8")), 1);
    QCOMPARE(log.count(QStringLiteral("WARNING: image is null")), 1);
    QCOMPARE(log.count(QStringLiteral("WARNING: Data: \"no image\"")), 1);
}

void TestScriptHost::measurementFromAnswer_data()
{
    // The answer as a script string literal has it, escapes included.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("success");
    QTest::addColumn<double>("value");

    // The line end after the number is accepted; the next row does without one.
    QTest::newRow("number") << "2.88E-02\\n" << true << 0.0288;
    QTest::newRow("signed number") << "-1" << true << -1.0;
    // As the Tektronix vendor class reads it: a header, one space, a number.
    QTest::newRow("header form") << ":MEASU:IMM:VAL 1.23E0\\n" << true << 1.23;
    QTest::newRow("long header form") << "MEASUREMENT:MEAS1:VALUE 1.25E-3\\n" << true << 0.00125;
    QTest::newRow("header without number") << ":MEASU:IMM:VAL abc\\n" << false << 0.0;
    // Exactly one space may follow the header. The second one stays in front of the number and
    // spoils it.
    QTest::newRow("header, two spaces") << ":MEASU:IMM:VAL  1.0" << false << 0.0;
    QTest::newRow("header and tab") << ":MEASU:IMM:VAL\\t1.0" << false << 0.0;
    QTest::newRow("two headers") << ":MEASU :VAL 1.0" << false << 0.0;
    // Taken as a header and one space, this leaves "V" to be read, which is no number.
    QTest::newRow("number and unit") << "1.0 V" << false << 0.0;
    // A read that timed out gives an empty array as well, so it must fail here and not pass as a
    // measured 0.
    QTest::newRow("empty") << "" << false << 0.0;
}

void TestScriptHost::measurementFromAnswer()
{
    QFETCH(QString, answer);
    QFETCH(bool, success);
    QFETCH(double, value);
    // The script only calls measurementFromAnswer and doesn't define it: the host has to offer it
    // to each driver script.
    m_device->setScript(measuring(QStringLiteral("var answer = QByteArray.createByteArray();\n"
                                                 "answer.append(\"%1\");\n"
                                                 "return measurementFromAnswer(answer);")
                                      .arg(answer)));
    const Outcome outcome = run(*m_device, Request::Measure);
    QCOMPARE(outcome.calls, 1);
    QCOMPARE(outcome.success, success);
    QCOMPARE(outcome.value, value);
}

// A script whose byte arrays grow beyond what a request may hold is stopped,
// and the request fails.
void TestScriptHost::arraysBeyondTheSumFailTheRequest()
{
    // Each array asks for 64 << 20 = 67108864 bytes. Four of them make exactly 268435456, which is
    // still allowed, so a fifth goes over the limit if none was released meanwhile.
    m_device->setScript(measuring(RunawayArrays));
    ReportLog log;
    const Outcome outcome = run(*m_device, Request::Measure);
    QCOMPARE(outcome.calls, 1);
    QVERIFY(!outcome.success);
    // The list must hold this one line: the stop is reported once, however the loop was cut off.
    QCOMPARE(log.matching(QStringLiteral("WARNING: Scripts stopped")),
             QStringList{QStringLiteral("WARNING: Scripts stopped: their byte arrays would hold "
                                        "more than 268435456 bytes in all")});
}

// A stopped script never sets back the timeout it raised for a long
// transfer; the request does, so the requests after it keep the session's.
void TestScriptHost::stoppedRequestRestoresTimeout()
{
    VisaLibrary *visa = VisaLibrary::instance();
    ViUInt32 before = 0;
    // Asks the session itself for its timeout, so the test doesn't depend on a particular default.
    QCOMPARE(visa->viGetAttribute(m_device->instrumentSession(), VI_ATTR_TMO_VALUE, &before),
             VI_SUCCESS);
    // The loop never ends by itself, so no statement after it could set the timeout back from
    // 20000 ms.
    m_device->setScript(measuring(QStringLiteral("VISA.changeTimeout(20000);\n") + RunawayArrays));
    ReportLog log;
    const Outcome outcome = run(*m_device, Request::Measure);
    QCOMPARE(outcome.calls, 1);
    QVERIFY(!outcome.success);
    ViUInt32 after = 0;
    QCOMPARE(visa->viGetAttribute(m_device->instrumentSession(), VI_ATTR_TMO_VALUE, &after),
             VI_SUCCESS);
    // Read from the session again, because the log line below shows only that a change was
    // announced.
    QCOMPARE(after, before);
    // The order matters: first the script's change, then the one that restores the old value. The
    // additional parentheses keep the comma inside the braces from splitting the macro's
    // arguments.
    QCOMPARE(log.matching(QStringLiteral("DEBUG: Changing VISA timeout to ")),
             (QStringList{QStringLiteral("DEBUG: Changing VISA timeout to  20000 ms"),
                          QStringLiteral("DEBUG: Changing VISA timeout to  %1 ms").arg(before)}));
}

// Only the boolean true counts. Values that JavaScript would treat as true in a condition, such as
// "true" or 1, mean that no waveform is available.
void TestScriptHost::waveformAvailability_data()
{
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("available");
    QTest::newRow("true") << "true" << true;
    QTest::newRow("false") << "false" << false;
    QTest::newRow("string true") << "\"true\"" << false;
    QTest::newRow("number 1") << "1" << false;
    // The function is called when waveform_available runs, so the error arises during the query
    // and has to end as false.
    QTest::newRow("thrown") << "(function () { throw new Error(\"no\"); })()" << false;
}

void TestScriptHost::waveformAvailability()
{
    QFETCH(QString, answer);
    QFETCH(bool, available);
    m_device->setScript(
        QStringLiteral("({ waveform_available: function () { return %1; } })").arg(answer));
    // This query returns its answer directly and has no callback, so it doesn't go through run().
    QCOMPARE(m_device->isWaveformAvailable(), available);
}

void TestScriptHost::consoleLog_data()
{
    QTest::addColumn<QString>("argument");
    QTest::addColumn<QString>("logged");
    QTest::newRow("string") << "\"Response: \" + 5"
                            << "DEBUG: QJSEngine:  \"Response: 5\"";
    // The number is turned into text before it is logged, hence the quotes around 1.5.
    QTest::newRow("number") << "1.5"
                            << "DEBUG: QJSEngine:  \"1.5\"";
    // The line end inside the array is logged as a backslash and an n, so the message stays on one
    // line.
    QTest::newRow("byte array") << "(function () {\n"
                                   "    var bytes = QByteArray.createByteArray();\n"
                                   "    bytes.append(\"A\\n\");\n"
                                   "    return bytes; })()"
                                << "DEBUG: QJSEngine:  \"A\\n\"";
}

void TestScriptHost::consoleLog()
{
    QFETCH(QString, argument);
    QFETCH(QString, logged);
    m_device->setScript(measuring(QStringLiteral("console.log(%1); return 0;").arg(argument)));
    ReportLog log;
    QVERIFY(run(*m_device, Request::Measure).success);
    // Filtering by prefix and comparing the whole list shows that one console.log call gives
    // exactly one line.
    QCOMPARE(log.matching(QStringLiteral("DEBUG: QJSEngine:")), QStringList{logged});
}

void TestScriptHost::localeCallsLeaveDefault_data()
{
    // Each entry is the end of the script body and works on answer, which already holds the bytes
    // of "2.5".
    QTest::addColumn<QString>("conversion");

    QTest::newRow("C locale") << "VISA.setLocaleC(); return answer.toDouble();";
    QTest::newRow("system locale") << "VISA.setLocaleSystem(); return answer.toDouble();";
    // The core API brackets its conversion with both calls.
    QTest::newRow("core API") << "return measurementFromAnswer(answer);";
}

void TestScriptHost::localeCallsLeaveDefault()
{
    QFETCH(QString, conversion);
    // A default that is neither the C nor, here, the system locale, and in
    // which "2.5" is no number.
    const QLocale original;
    // German writes the decimal separator as a comma, so a conversion that used this default would
    // not return 2.5.
    const QLocale german(QLocale::German, QLocale::Germany);
    QLocale::setDefault(german);
    m_device->setScript(measuring(QStringLiteral("var answer = QByteArray.createByteArray();\n"
                                                 "answer.append(\"2.5\");\n%1")
                                      .arg(conversion)));
    const Outcome outcome = run(*m_device, Request::Measure);
    // A default-constructed QLocale takes the default of this moment, so it records what the
    // request left behind.
    const QLocale after;
    // Put back before the first check: a failing check leaves the function at once, and the tests
    // after it would run with the German default.
    QLocale::setDefault(original);

    QVERIFY(outcome.success);
    QCOMPARE(outcome.value, 2.5);
    // The wizard's thread reads the default while requests run.
    QCOMPARE(after, german);
}

void TestScriptHost::withoutDeviceNothingHappens()
{
    QJSEngine engine;
    // The null pointer takes the place of the device, so each call from the script has to notice
    // that there is none.
    engine.globalObject().setProperty(QStringLiteral("VISA"),
                                      engine.newQObject(new VisaJsEngine(nullptr, &engine)));
    LogCapture log;
    // evaluate() returns the value of the last statement, which here is the result of VISA.read().
    const QJSValue answer =
        engine.evaluate(QStringLiteral("VISA.changeTimeout(100);\n"
                                       "VISA.write(\"*RST\");\n"
                                       "VISA.sleep(10);\n"
                                       "VISA.read();"));
    // Without a device read() gives null, whereas a read that times out on a connected one gives
    // an empty array.
    QVERIFY(answer.isNull());
    const QString refused = QStringLiteral("VisaDevice is null!");
    // Four calls give four refusals and nothing else in the log, so none of them stopped the
    // script or went on without a device.
    QCOMPARE(log.lines(), QStringList({refused, refused, refused, refused}));
}

QTEST_MAIN(TestScriptHost)
#include "tst_scripthost.moc"
