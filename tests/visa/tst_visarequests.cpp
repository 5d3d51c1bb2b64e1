/*
 * Sends requests through VisaDevice to a simulated instrument and checks when, where and how often
 * the callbacks run. Most tests start the instrument, get an identified device from
 * connectedDevice(), send a request and spin the event loop until inProgress is cleared. Callback
 * results are collected in DataCalls, and ReportLog shows which writes and reads took place. The
 * last three tests use a device that was not connected: without a script the requests fail before
 * they return, and with one they fail later through the callback.
 */
#include "tests/common/instrumenttestbed.h"
#include "tests/common/reportlog.h"

#include "app/checklogger.h"
#include "visa/visadevice.h"

#include <QCoreApplication>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <memory>

// The asynchronous requests of VisaDevice: where and how often callbacks run,
// inProgress, command lists that fail halfway, and the answers a device gives
// when nothing can serve a request.
class TestVisaRequests : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this slot once before the tests, so the test bed is configured when they start
    // instruments.
    void initTestCase();
    void queryCommandAnswersOnceOnGuiThread();
    void queryCommandListStopsAtFailedWrite();
    void sendCommandListStopsAtFailedWrite();
    void singleByteArrayIsNoCommandList();
    void sendSetupWritesSetupUnchanged();
    void waveformWithoutScriptFailsBeforeReturning();
    void unservedQueriesFailAtOnce();
    void scriptRequestReportsThroughCallback();

private:
    // A device identified on the simulated instrument.
    std::unique_ptr<VisaDevice> connectedDevice();

    InstrumentTestBed m_bed;
};

namespace {

const QString Address = QStringLiteral("127.0.0.82");
// Must contain the same host as Address, where the simulated instrument is started.
const QString Instrument = QStringLiteral("TCPIP0::127.0.0.82::INSTR");
const QString Identity = QStringLiteral("ACME,DSO1000,SN0001,1.0");
// An upper limit for a single wait, not a delay: the waits end as soon as their condition holds.
constexpr int AnswerBoundMs = 20000;
// Operations of one link before dsosim closes it: create_link and the
// identification's write and read, then one more write.
const QString DropAfterFirstCommand = QStringLiteral("4");

// Records the calls of one data callback.
struct DataCalls
{
    // The count is what proves a call, since success starts as false just as a failure leaves it.
    // The data starts as "unset" so that an empty answer can be told from none.
    int count = 0;
    bool success = false;
    QByteArray data = "unset";
    QThread *thread = nullptr;
    bool inProgress = false;

    // The returned function writes into this object, which therefore has to stay in place until
    // the request has ended. With a null device the progress flag is recorded as false.
    VisaDevice::DataCallback callback(VisaDevice *device)
    {
        return [this, device](bool ok, QByteArray answer) {
            ++count;
            success = ok;
            data = answer;
            thread = QThread::currentThread();
            inProgress = device && device->inProgress();
        };
    }
};

}  // namespace

void TestVisaRequests::initTestCase()
{
    CheckLogger::instance();
    QVERIFY(m_bed.configure());
}

// Returns null if the session does not open in time; callers must check the pointer before using
// it.
std::unique_ptr<VisaDevice> TestVisaRequests::connectedDevice()
{
    auto device = std::make_unique<VisaDevice>(Instrument);
    // The spy is connected before initSession(), and wait() counts emissions during the wait
    // itself. The signal tells of a change in either direction, hence the additional look at
    // connected().
    QSignalSpy connectedChanged(device.get(), &VisaDevice::connectedChanged);
    device->initSession();
    if (!connectedChanged.wait(AnswerBoundMs) || !device->connected())
        return nullptr;
    return device;
}

void TestVisaRequests::queryCommandAnswersOnceOnGuiThread()
{
    QVERIFY(m_bed.startInstrument(Address, {QStringLiteral("--idn"), Identity}));
    const auto device = connectedDevice();
    QVERIFY(device);
    // Created after the connection is made, so it counts this request alone: one change when it
    // starts and one when it ends.
    QSignalSpy progress(device.get(), &VisaDevice::inProgressChanged);
    DataCalls calls;
    device->queryCommand(QStringLiteral("*IDN?"), calls.callback(device.get()));
    QVERIFY(device->inProgress());
    // No callback yet, as the event loop has not run since the request. Its answer is delivered
    // during the wait below.
    QCOMPARE(calls.count, 0);

    QTRY_VERIFY_WITH_TIMEOUT(!device->inProgress(), AnswerBoundMs);
    QCOMPARE(calls.count, 1);
    QCOMPARE(calls.thread, QCoreApplication::instance()->thread());
    QVERIFY(calls.inProgress);  // the callback runs before inProgress is cleared
    QVERIFY(calls.success);
    // The line feed that ends the instrument's answer is kept in the data.
    QCOMPARE(calls.data, Identity.toUtf8() + '\n');
    QCOMPARE(progress.count(), 2);
}

// The link allows four operations, three of which the connection has used. *RST is the fourth and
// succeeds, *CLS fails, and *OPC? must not be sent.
void TestVisaRequests::queryCommandListStopsAtFailedWrite()
{
    QVERIFY(
        m_bed.startInstrument(Address, {QStringLiteral("--drop-after"), DropAfterFirstCommand}));
    const auto device = connectedDevice();
    QVERIFY(device);
    // Created after the connection; the one successful write counted below is that of *RST.
    ReportLog log;
    DataCalls calls;
    device->queryCommandList(
        QVariantList{QStringLiteral("*RST"), QStringLiteral("*CLS"), QStringLiteral("*OPC?")},
        calls.callback(device.get()));
    QTRY_VERIFY_WITH_TIMEOUT(!device->inProgress(), AnswerBoundMs);

    QCOMPARE(calls.count, 1);
    QCOMPARE(calls.success, false);
    QCOMPARE(calls.data, QByteArray());
    QCOMPARE(log.count(QStringLiteral("DEBUG: viWrite() OK")), 1);
    QCOMPARE(log.count(QStringLiteral("WARNING: viWrite( \"*CLS\" ) failed")), 1);
    QCOMPARE(log.count(QStringLiteral("DEBUG: viWrite( \"*OPC?\" ) called")), 0);
    // After a failed write there is no read, and the callback gets an empty answer once. The
    // general warning about sending stays out, since it belongs to requests without a callback, as
    // the next test shows.
    QCOMPARE(log.count(QStringLiteral("DEBUG: viRead() reading result...")), 0);
    QCOMPARE(log.count(QStringLiteral("WARNING: sending command failed")), 0);
}

// This request has no callback, so its failure is visible in the log, while inProgress is cleared
// as after a success.
void TestVisaRequests::sendCommandListStopsAtFailedWrite()
{
    QVERIFY(
        m_bed.startInstrument(Address, {QStringLiteral("--drop-after"), DropAfterFirstCommand}));
    const auto device = connectedDevice();
    QVERIFY(device);
    ReportLog log;
    device->sendCommandList(
        QStringList{QStringLiteral("*RST"), QStringLiteral("*CLS"), QStringLiteral("*OPC?")});
    QVERIFY(device->inProgress());
    QTRY_VERIFY_WITH_TIMEOUT(!device->inProgress(), AnswerBoundMs);

    QCOMPARE(log.count(QStringLiteral("WARNING: sending command failed")), 1);
    QCOMPARE(log.count(QStringLiteral("WARNING: viWrite( \"*CLS\" ) failed")), 1);
    QCOMPARE(log.count(QStringLiteral("DEBUG: viWrite( \"*OPC?\" ) called")), 0);
}

// A QVariant holding one byte array is not treated as a list with one entry: nothing is written,
// yet the request starts and ends normally.
void TestVisaRequests::singleByteArrayIsNoCommandList()
{
    QVERIFY(m_bed.startInstrument(Address));
    const auto device = connectedDevice();
    QVERIFY(device);
    ReportLog log;
    device->sendCommandList(QVariant(QByteArray("*RST")));
    QTRY_VERIFY_WITH_TIMEOUT(!device->inProgress(), AnswerBoundMs);
    QCOMPARE(log.matching(QStringLiteral("DEBUG: viWrite(")), QStringList());
}

// The log names the block with a placeholder, and the bytes themselves go out through
// logBinaryData under the same name. The 17 characters repeated four times must arrive there as
// the same 68 bytes.
void TestVisaRequests::sendSetupWritesSetupUnchanged()
{
    QVERIFY(m_bed.startInstrument(Address));
    const auto device = connectedDevice();
    QVERIFY(device);
    QSignalSpy blocks(device.get(), &VisaDevice::logBinaryData);
    ReportLog log;
    const QByteArray setup = QByteArray(":ACQ:MODE SAMPLE;").repeated(4);
    device->sendSetup(setup);
    QVERIFY(device->inProgress());
    QTRY_VERIFY_WITH_TIMEOUT(!device->inProgress(), AnswerBoundMs);

    QCOMPARE(log.count(QStringLiteral("DEBUG: viWrite( \"DATA_WRITTEN_0\" ) called")), 1);
    QCOMPARE(blocks.count(), 1);
    QCOMPARE(blocks.at(0), QVariantList({setup, QStringLiteral("DATA_WRITTEN_0")}));
}

// The callback runs inside queryWaveform(), before any event loop turn, and inProgress does not
// change at all. Callers must be ready for their callback to run before the call returns.
void TestVisaRequests::waveformWithoutScriptFailsBeforeReturning()
{
    VisaDevice device(Instrument);
    QSignalSpy progress(&device, &VisaDevice::inProgressChanged);
    DataCalls calls;
    device.queryWaveform(1, calls.callback(&device));
    QCOMPARE(calls.count, 1);
    QCOMPARE(calls.success, false);
    QCOMPARE(calls.data, QByteArray());
    QCOMPARE(progress.count(), 0);
}

void TestVisaRequests::unservedQueriesFailAtOnce()
{
    // A plain device without driver script has no operation for these requests.
    VisaDevice device(Instrument);
    QSignalSpy progress(&device, &VisaDevice::inProgressChanged);
    ReportLog log;
    DataCalls setup;
    device.querySetup(setup.callback(&device));
    int imageCalls = 0;
    // Starts as true, so the callback has to clear it. It becomes false if the request failed and
    // the image is null as well.
    bool imageSuccess = true;
    device.queryScreenDump([&](bool ok, QImage image) {
        ++imageCalls;
        imageSuccess = ok || !image.isNull();
    });
    int valueCalls = 0;
    bool valueSuccess = true;
    device.queryMeasure(1, [&](bool ok, double value) {
        ++valueCalls;
        valueSuccess = ok || value != 0.0;
    });

    QCOMPARE(setup.count, 1);
    QCOMPARE(setup.success, false);
    QCOMPARE(setup.data, QByteArray());
    QCOMPARE(imageCalls, 1);
    QCOMPARE(imageSuccess, false);
    QCOMPARE(valueCalls, 1);
    QCOMPARE(valueSuccess, false);
    QCOMPARE(progress.count(), 0);
    // One warning for each of the three requests.
    QCOMPARE(
        log.matching(QStringLiteral("WARNING: No driver script or built-in driver serves")).size(),
        3);
}

void TestVisaRequests::scriptRequestReportsThroughCallback()
{
    VisaDevice device(Instrument);
    // A driver script without the function that the request calls.
    device.setScript(QStringLiteral("({})"));
    DataCalls calls;
    device.querySetup(calls.callback(&device));
    // With a script set, the request does start and the failure comes later, unlike in the two
    // tests before.
    QVERIFY(device.inProgress());
    QCOMPARE(calls.count, 0);
    QTRY_VERIFY_WITH_TIMEOUT(!device.inProgress(), AnswerBoundMs);
    QCOMPARE(calls.count, 1);
    QCOMPARE(calls.success, false);
    QCOMPARE(calls.thread, QCoreApplication::instance()->thread());

    int valueCalls = 0;
    bool valueSuccess = true;
    device.queryMeasure(2, [&](bool ok, double) {
        ++valueCalls;
        valueSuccess = ok;
    });
    // The callback refers to local variables, so the request has to finish before this function
    // returns.
    QTRY_VERIFY_WITH_TIMEOUT(!device.inProgress(), AnswerBoundMs);
    QCOMPARE(valueCalls, 1);
    QCOMPARE(valueSuccess, false);
}

QTEST_MAIN(TestVisaRequests)
#include "tst_visarequests.moc"
