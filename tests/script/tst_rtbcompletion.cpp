#include "tests/common/instrumenttestbed.h"
#include "tests/common/reportlog.h"

#include "app/checklogger.h"
#include "visa/visadevice.h"

#include <QImage>
#include <QTest>

#include <memory>

// The RTB/RTM/RTA driver script waits for "*OPC?" to answer "1" before it
// reads a saved setup or hardcopy. Against the simulated RTB it goes on once
// the DSO has finished; when "*OPC?" is never answered the request fails
// after the script's bound instead of keeping its worker busy for ever.
class TestRtbCompletion : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void polling_data();
    void polling();

private:
    InstrumentTestBed m_bed;
};

namespace {

const QString Address = QStringLiteral("127.0.0.183");
// Far beyond the script's bound of 30 s and the session timeouts it sets.
constexpr int RequestBoundMs = 90000;

enum class Request { Setup, Screenshot };

}  // namespace

Q_DECLARE_METATYPE(Request)

void TestRtbCompletion::initTestCase()
{
    CheckLogger::instance();
    QVERIFY(m_bed.configure());
}

void TestRtbCompletion::polling_data()
{
    QTest::addColumn<Request>("request");
    QTest::addColumn<bool>("completes");

    QTest::newRow("setup, completion comes") << Request::Setup << true;
    QTest::newRow("setup, completion never comes") << Request::Setup << false;
    QTest::newRow("screenshot, completion comes") << Request::Screenshot << true;
    QTest::newRow("screenshot, completion never comes") << Request::Screenshot << false;
}

void TestRtbCompletion::polling()
{
    QFETCH(Request, request);
    QFETCH(bool, completes);

    QStringList options{QStringLiteral("--family"), QStringLiteral("rs-rtb")};
    if (!completes)
        options += {QStringLiteral("--hang-command"), QStringLiteral("*OPC?")};
    QVERIFY(m_bed.startInstrument(Address, options));
    const std::unique_ptr<VisaDevice> device(VisaDevice::create({
        {QStringLiteral("type"), 3},
        {QStringLiteral("manufacturer"), QStringLiteral("Rohde&Schwarz")},
        {QStringLiteral("model"), QStringLiteral("RTB2004")},
        {QStringLiteral("ressource"), QStringLiteral("TCPIP0::%1::INSTR").arg(Address)},
    }));
    QVERIFY(device->script().contains(QLatin1String("*OPC?;")));
    QVERIFY(InstrumentTestBed::connectDevice(*device));

    ReportLog log;
    int calls = 0;
    bool success = false;
    QByteArray setup;
    QImage image;
    if (request == Request::Setup) {
        device->querySetup([&](bool ok, QByteArray data) {
            ++calls;
            success = ok;
            setup = data;
        });
    } else {
        device->queryScreenDump([&](bool ok, QImage picture) {
            ++calls;
            success = ok;
            image = picture;
        });
    }
    QTRY_COMPARE_WITH_TIMEOUT(calls, 1, RequestBoundMs);

    QCOMPARE(success, completes);
    const QStringList dataQueries =
        log.matching(QStringLiteral("DEBUG: viWrite(")).filter(QStringLiteral("MMEM:DATA?"));
    const QStringList gaveUp = log.matching(QStringLiteral("DEBUG: Uncaught exception at line"));
    const QStringList timeouts = log.matching(QStringLiteral("DEBUG: Changing VISA timeout to"));
    QVERIFY(!timeouts.isEmpty());
    // Every way out leaves the session's usual timeout behind.
    QCOMPARE(timeouts.last(), QStringLiteral("DEBUG: Changing VISA timeout to  2000 ms"));
    if (completes) {
        QCOMPARE(dataQueries.size(), 1);
        QCOMPARE(gaveUp, QStringList());
        if (request == Request::Setup)
            QVERIFY(setup.startsWith("DSOSIM-SETUP"));
        else
            QCOMPARE(image.size(), QSize(1280, 800));
    } else {
        // The file is never asked for: the DSO did not say it is ready.
        QCOMPARE(dataQueries, QStringList());
        QCOMPARE(gaveUp.size(), 1);
        QVERIFY2(
            gaveUp.first().contains(QLatin1String("The DSO did not report completion within 30 s")),
            qPrintable(gaveUp.first()));
    }
}

QTEST_MAIN(TestRtbCompletion)
#include "tst_rtbcompletion.moc"
