// The wizard's hold on the chosen DSO: the device it creates for the chosen
// instrument record (vendor class and driver script), its session, its
// binary blocks in the report, and the script of an accepted test file.
// The DSO is tools/dsosim on 127.0.0.241, reached through tools/lanvisa.

#include "app/checklogger.h"
#include "tests/common/instrumenttestbed.h"
#include "visa/visadevice.h"
#include "wizard/checkwizard.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

const char Address[] = "127.0.0.241";
constexpr int ConnectBoundMs = 20000;

QString resourceText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

QVariantHash record(int type, const QString &manufacturer, const QString &model)
{
    return {{"type", type},
            {"manufacturer", manufacturer},
            {"model", model},
            {"ip", QString::fromLatin1(Address)},
            {"ressource", QStringLiteral("TCPIP::%1::INSTR").arg(Address)}};
}

// Creates the wizard's device for the record and waits until its session
// has opened.
bool createConnected(CheckWizard &wizard, const QVariantHash &record)
{
    wizard.setDsoConfig(record);
    wizard.createVisaDevice();
    VisaDevice *device = wizard.visaDevice();
    return device &&
           (device->connected() ||
            QSignalSpy(device, &VisaDevice::connectedChanged).wait(ConnectBoundMs)) &&
           device->connected();
}

}  // namespace

class TestDeviceHandover : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void createsTheChosenDevice_data();
    void createsTheChosenDevice();
    void replacesTheDevice();
    void closedWhileOpening();
    void blocksReachTheReport();
    void testFile_data();
    void testFile();

private:
    InstrumentTestBed m_bed;
};

void TestDeviceHandover::initTestCase()
{
    CheckLogger::instance();
    QVERIFY(m_bed.configure());
    QVERIFY(m_bed.startInstrument(QString::fromLatin1(Address),
                                  {"--idn", "TEKTRONIX,MSO54,C012345,FV:1.0"}));
}

void TestDeviceHandover::createsTheChosenDevice_data()
{
    QTest::addColumn<QVariantHash>("record");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("script");

    QTest::newRow("Tektronix MSO")
        << record(1, "TEKTRONIX", "MSO54") << "Tek5000" << resourceText(":/devices/tek_mso.js");
    QTest::newRow("Tektronix TBS") << record(1, "tektronix", "TBS1052B") << "Tek3000" << QString();
    QTest::newRow("Keysight") << record(4, "KEYSIGHT TECHNOLOGIES", "DSOX1204G") << "Agilent"
                              << resourceText(":/devices/keysight_infiniium.js");
    QTest::newRow("unknown maker") << record(0, "ACME", "Scope 1") << "VisaDevice" << QString();
}

void TestDeviceHandover::createsTheChosenDevice()
{
    QFETCH(QVariantHash, record);
    QFETCH(QString, className);
    QFETCH(QString, script);

    CheckWizard wizard;
    QCOMPARE(wizard.visaDevice(), nullptr);
    QVERIFY(createConnected(wizard, record));
    VisaDevice *device = wizard.visaDevice();
    QCOMPARE(QString::fromLatin1(device->metaObject()->className()), className);
    QCOMPARE(device->script(), script);
    QCOMPARE(device->deviceIP(), QString::fromLatin1(Address));
    QCOMPARE(device->toHash().value("model"), QVariant("MSO54"));
}

// A second creation discards the first device and closes its session.
void TestDeviceHandover::replacesTheDevice()
{
    CheckWizard wizard;
    QVERIFY(createConnected(wizard, record(1, "TEKTRONIX", "MSO54")));
    QPointer<VisaDevice> first = wizard.visaDevice();
    QVERIFY(createConnected(wizard, record(0, "ACME", "Scope 1")));
    QTRY_VERIFY(first.isNull());
    QVERIFY(wizard.visaDevice()->connected());
}

// The wizard may close while its device still opens the session on a
// worker thread; the device goes once that has ended.
void TestDeviceHandover::closedWhileOpening()
{
    auto wizard = std::make_unique<CheckWizard>();
    wizard->setDsoConfig(record(1, "TEKTRONIX", "MSO54"));
    wizard->createVisaDevice();
    const QPointer<VisaDevice> device = wizard->visaDevice();
    QVERIFY(device->inProgress());
    wizard.reset();
    QVERIFY(device);
    QTRY_VERIFY_WITH_TIMEOUT(device.isNull(), ConnectBoundMs);
}

// A block written to the DSO reaches the report with its marker, although
// the device reports it on the worker thread that wrote it.
void TestDeviceHandover::blocksReachTheReport()
{
    CheckWizard wizard;
    QVERIFY(createConnected(wizard, record(0, "ACME", "Scope 1")));
    VisaDevice *device = wizard.visaDevice();
    QSignalSpy block(device, &VisaDevice::logBinaryData);
    const QByteArray command = "DISPlay:TEXT \"" + QByteArray(60, 'x') + "\"\n";
    device->sendCommand(command);
    // The request has reported back once it is no longer in progress.
    QTRY_VERIFY_WITH_TIMEOUT(!device->inProgress(), ConnectBoundMs);
    QCOMPARE(block.size(), 1);
    const QString marker = block.first().at(1).toString();
    QVERIFY(marker.startsWith("DATA_WRITTEN_"));

    const QJsonArray binaries =
        QJsonDocument::fromJson(qUncompress(CheckLogger::instance()->reportData()))
            .object()
            .value("binaries")
            .toArray();
    QVERIFY(!binaries.isEmpty());
    const QJsonObject last = binaries.last().toObject();
    QCOMPARE(last.value("marker").toString(), marker);
    QCOMPARE(QByteArray::fromBase64(last.value("data").toString().toLatin1()), command);
}

// An accepted test file is kept, its script replaces the device's driver
// (none without "code"), and the run ends with a report; before any device
// exists only the file and the report flag change.
void TestDeviceHandover::testFile_data()
{
    QTest::addColumn<bool>("withDevice");
    QTest::addColumn<QJsonObject>("file");
    QTest::addColumn<QString>("script");

    const QJsonObject withCode{{"version", "1.14"}, {"code", "function match_dso() {}"}};
    const QJsonObject withoutCode{{"version", "1.14"}};
    QTest::newRow("code") << true << withCode << "function match_dso() {}";
    QTest::newRow("no code") << true << withoutCode << QString();
    QTest::newRow("code not a string") << true << QJsonObject{{"code", 5}} << QString();
    QTest::newRow("no device yet") << false << withCode << QString();
}

void TestDeviceHandover::testFile()
{
    QFETCH(bool, withDevice);
    QFETCH(QJsonObject, file);
    QFETCH(QString, script);

    CheckWizard wizard;
    if (withDevice) {
        QVERIFY(createConnected(wizard, record(1, "TEKTRONIX", "MSO54")));
        QVERIFY(!wizard.visaDevice()->script().isEmpty());
    }
    QVERIFY(!wizard.reportRequired());
    wizard.applyTestFile(file);
    QCOMPARE(wizard.testFile(), file);
    QVERIFY(wizard.reportRequired());
    if (withDevice)
        QCOMPARE(wizard.visaDevice()->script(), script);
    else
        QCOMPARE(wizard.visaDevice(), nullptr);
}

QTEST_MAIN(TestDeviceHandover)
#include "tst_devicehandover.moc"
