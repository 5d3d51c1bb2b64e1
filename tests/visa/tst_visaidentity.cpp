/*
 * Connects a VisaDevice to a simulator that gives a chosen "*IDN?" answer and checks what the
 * device makes of it. The table in identify_data() pairs answers and resource names with the
 * expected fields, and identify() follows each row through the asynchronous initSession() to the
 * signal that ends it. The last case calls openSession() directly, because it needs the raw
 * handles to see whether they were closed.
 */
#include "tests/common/instrumenttestbed.h"
#include "tests/common/reportlog.h"

#include "app/checklogger.h"
#include "visa/visadevice.h"
#include "visa/visalibrary.h"

#include <QSignalSpy>
#include <QTest>

// Identification through lanvisa against a simulated instrument whose "*IDN?"
// answer each case chooses.
class TestVisaIdentity : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void identify_data();
    void identify();
    void failedIdentificationClosesBothSessions();

private:
    // The configuration is written once in initTestCase() and serves all cases; only the simulator
    // is replaced.
    InstrumentTestBed m_bed;
};

namespace {

const QString Address = QStringLiteral("127.0.0.80");
const QString Instrument = QStringLiteral("TCPIP0::127.0.0.80::INSTR");
const QString Tektronix = QStringLiteral("TEKTRONIX,DPO7104,C000001,CF:91.1CT FV:4.2.1");
constexpr int IdentifyBoundMs = 20000;

}  // namespace

void TestVisaIdentity::initTestCase()
{
    CheckLogger::instance();
    // Names of other interfaces reach the simulated instrument through aliases.
    QVERIFY(m_bed.configure({
        QStringLiteral("alias ASRL3::INSTR %1").arg(Instrument),
        QStringLiteral("alias USB0::0x0699::0x0401::C000001::INSTR %1").arg(Instrument),
        QStringLiteral("alias GPIB0::7::INSTR %1").arg(Instrument),
    }));
}

void TestVisaIdentity::identify_data()
{
    // The resource varies apart from the answer, because the last field comes from the resource
    // name and the other four from the answer.
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("resource");
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QStringList>("fields");  // manufacturer, model, serial, revision, IP
    QTest::addColumn<int>("type");

    const QStringList tektronix = {QStringLiteral("TEKTRONIX"), QStringLiteral("DPO7104"),
                                   QStringLiteral("C000001"), QStringLiteral("CF:91.1CT FV:4.2.1")};
    QTest::newRow("Tektronix") << Tektronix << Instrument << true
                               << tektronix + QStringList{Address} << 1;
    // Some answers start with the command itself. It is removed before the split, otherwise it
    // would end up in the manufacturer field.
    QTest::newRow("echoed command") << QStringLiteral("*IDN? ") + Tektronix << Instrument << true
                                    << tektronix + QStringList{Address} << 1;
    // The manufacturer keeps its spelling in the first field and is still matched to type 3. The
    // slash stays inside the serial number, since only commas separate fields.
    QTest::newRow("Rohde&Schwarz in mixed case")
        << QStringLiteral("Rohde&Schwarz,RTB2004,1333.1005k04/102234,02.300") << Instrument << true
        << QStringList{QStringLiteral("Rohde&Schwarz"), QStringLiteral("RTB2004"),
                       QStringLiteral("1333.1005k04/102234"), QStringLiteral("02.300"), Address}
        << 3;
    QTest::newRow("Keysight") << QStringLiteral("KEYSIGHT TECHNOLOGIES,DSOX1204G,CN60000001,02.12")
                              << Instrument << true
                              << QStringList{QStringLiteral("KEYSIGHT TECHNOLOGIES"),
                                             QStringLiteral("DSOX1204G"),
                                             QStringLiteral("CN60000001"), QStringLiteral("02.12"),
                                             Address}
                              << 4;
    // Type 0 does not keep a device from connecting: the number of fields decides that, not the
    // manufacturer.
    QTest::newRow("Rigol is unknown")
        << QStringLiteral("RIGOL TECHNOLOGIES,DS1104Z,DS1ZA000001,00.04.04") << Instrument << true
        << QStringList{QStringLiteral("RIGOL TECHNOLOGIES"), QStringLiteral("DS1104Z"),
                       QStringLiteral("DS1ZA000001"), QStringLiteral("00.04.04"), Address}
        << 0;
    // After a refused answer all fields stay empty, even the address, which the resource name
    // alone would have given.
    QTest::newRow("three fields") << QStringLiteral("ABC,DEF,GHI") << Instrument << false
                                  << QStringList{QString(), QString(), QString(), QString(),
                                                 QString()}
                                  << 0;
    // Four fields, one of them empty: accepted, the empty one is the model.
    QTest::newRow("empty field") << QStringLiteral("a,,b,c") << Instrument << true
                                 << QStringList{QStringLiteral("a"), QString(), QStringLiteral("b"),
                                                QStringLiteral("c"), Address}
                                 << 0;
    // The same simulator is reached over TCP/IP in this row and the next two, so the expected
    // "Serial", "USB" and "GPIB" can come only from the resource name.
    QTest::newRow("serial port") << Tektronix << QStringLiteral("ASRL3::INSTR") << true
                                 << tektronix + QStringList{QStringLiteral("Serial")} << 1;
    QTest::newRow("USB") << Tektronix << QStringLiteral("USB0::0x0699::0x0401::C000001::INSTR")
                         << true << tektronix + QStringList{QStringLiteral("USB")} << 1;
    QTest::newRow("GPIB") << Tektronix << QStringLiteral("GPIB0::7::INSTR") << true
                          << tektronix + QStringList{QStringLiteral("GPIB")} << 1;
}

void TestVisaIdentity::identify()
{
    QFETCH(QString, answer);
    QFETCH(QString, resource);
    QFETCH(bool, connected);
    QFETCH(QStringList, fields);
    QFETCH(int, type);

    // The answer is fixed on the command line, so every row needs a new process.
    QVERIFY(m_bed.startInstrument(Address, {QStringLiteral("--idn"), answer}));
    ReportLog log;
    VisaDevice device(resource);
    // Connected before initSession(), so that no emission is missed.
    QSignalSpy connectedChanged(&device, &VisaDevice::connectedChanged);
    device.initSession();
    // initSession() returns before the work is done. This has to be checked before wait(), which
    // lets the event loop run and the connection finish.
    QVERIFY(device.inProgress());
    QVERIFY(connectedChanged.wait(IdentifyBoundMs));
    // The signal comes once for a refused answer too, where connected() stays false. A receiver
    // therefore has to ask for the state and cannot take the signal as success.
    QCOMPARE(connectedChanged.count(), 1);
    QCOMPARE(device.inProgress(), false);

    QCOMPARE(device.connected(), connected);
    QCOMPARE(QStringList({device.deviceManufacturer(), device.deviceModel(), device.deviceSerial(),
                          device.deviceRev(), device.deviceIP()}),
             fields);
    QCOMPARE(device.deviceType(), type);
    // The role interface has to agree with the getters; the first and the last field stand for the
    // rest.
    QCOMPARE(device.data(VisaDevice::ManufacturerRole).toString(), fields.at(0));
    QCOMPARE(device.data(VisaDevice::IPRole).toString(), fields.at(4));

    const QVariantHash record = device.toHash();
    QCOMPARE(record.value(QStringLiteral("type")).toInt(), type);
    QCOMPARE(record.value(QStringLiteral("ip")).toString(), fields.at(4));
    // Title and setups do not come from the instrument, so they are empty in the record of a new
    // device.
    QCOMPARE(record.value(QStringLiteral("title")).toString(), QString());
    QCOMPARE(record.value(QStringLiteral("setups")).toList(), QVariantList());

    QCOMPARE(log.count(QStringLiteral("DEBUG: Open session")), 1);
    // One open and one query per attempt: a refused answer is not asked for again.
    QCOMPARE(log.count(QStringLiteral("DEBUG: viWrite( \"*IDN?\" ) called")), 1);
    QCOMPARE(log.count(QStringLiteral("DEBUG: VISA.viOpen( \"%1\" ) OK").arg(resource)), 1);
    // The message quotes the answer without its line feed. It appears in the row with three fields
    // and must be absent from the accepted ones, including the one with an empty field.
    QCOMPARE(
        log.count(QStringLiteral("WARNING: Failed to parse *IDN? answer, \" \"%1\" \". aborting")
                      .arg(answer)),
        connected ? 0 : 1);
}

void TestVisaIdentity::failedIdentificationClosesBothSessions()
{
    QVERIFY(m_bed.startInstrument(Address, {QStringLiteral("--idn"), QStringLiteral("X,Y,Z")}));
    // openSession() is static and gets the resource as an argument, so the name of this device
    // plays no part in the connection.
    VisaDevice scratch(QStringLiteral("dummy"));
    ViSession resourceManager = VI_NULL;
    ViSession instrument = VI_NULL;
    QCOMPARE(VisaDevice::openSession(&scratch, resourceManager, instrument, Instrument),
             QStringList());
    // The handles keep their numbers after the failure. This proves that both sessions had been
    // opened, without which the checks below would say nothing about closing.
    QVERIFY(resourceManager != VI_NULL && instrument != VI_NULL);
    ViUInt32 timeout = 0;
    VisaLibrary *visa = VisaLibrary::instance();
    // Reading an attribute is only a probe here: VISA answers VI_ERROR_INV_OBJECT for a handle
    // that is no longer valid, and the timeout value itself is not used. Callers rely on this and
    // must not close the sessions again after an empty result.
    QCOMPARE(visa->viGetAttribute(instrument, VI_ATTR_TMO_VALUE, &timeout), VI_ERROR_INV_OBJECT);
    QCOMPARE(visa->viGetAttribute(resourceManager, VI_ATTR_TMO_VALUE, &timeout),
             VI_ERROR_INV_OBJECT);
}

QTEST_MAIN(TestVisaIdentity)
#include "tst_visaidentity.moc"
