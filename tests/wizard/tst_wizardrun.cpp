// Whole checks through the wizard, first page to last, driven as a user does:
// the DSO entered by its address, the test pages answered, against
// tools/dsosim through tools/lanvisa. Every family that a driver script or a
// built-in vendor driver serves runs once with every answer "Yes" and once
// with a "No"; faults of the DSO end on the failure panels. Reports are read
// back with tools/reportreader.

#include "app/checklogger.h"
#include "tests/common/instrumenttestbed.h"
#include "tests/wizard/wizarddriver.h"
#include "wizard/checkwizard.h"
#include "wizard/testverdict.h"

#include <QAbstractButton>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <functional>
#include <sys/types.h>

namespace {

// One simulated DSO. A DSO of no known maker is tested through a test file
// that carries its family's driver script.
struct Dso
{
    const char *family;  // dsosim's family name
    const char *identity;
    const char *fileScript;  // the script of its test file; none for a known maker
};

const Dso Dsos[] = {
    {"tektronix", "TEKTRONIX,MSO58LP,C048213,CF:91.1CT FV:1.44.3.433", nullptr},
    {"tek3000", "TEKTRONIX,TDS3054C,C012345,CF:91.1CT FV:v3.41", nullptr},
    {"tek5000", "TEKTRONIX,MSO5204,C010250,CF:91.1CT FV:3.2.0", nullptr},
    {"lecroy", "LECROY,WAVEACE2024,LCRY3702N14567,6.01.01.27", nullptr},
    {"waverunner", "LECROY,WAVERUNNER 8104,LCRY4751N60123,9.6.0", nullptr},
    {"keysight", "KEYSIGHT TECHNOLOGIES,DSO-S 254A,MY55160120,05.71.01102", nullptr},
    {"infiniivision", "AGILENT TECHNOLOGIES,DSO-X 3034A,MY52160123,02.43.2018020635", nullptr},
    {"rs-rtp", "Rohde&Schwarz,RTP084,1320.5007K08/100123,4.70.1.0", nullptr},
    {"rs-hmo", "ROHDE&SCHWARZ,HMO3004,101325,05.886", nullptr},
    {"rs-mxo", "Rohde&Schwarz,MXO44,1335.5050k04/201234,2.4.2.1", nullptr},
    {"rs-rth", "Rohde&Schwarz,RTH1004,1317.5000K04/104321,1.80.3.2", nullptr},
    {"rs-rto", "Rohde&Schwarz,RTO2044,1329.7002k44/200873,4.70.1.0", nullptr},
    {"rs-rtb", "Rohde&Schwarz,RTB2004,1333.1005k04/102345,02.300", nullptr},
    {"rigol", "RIGOL TECHNOLOGIES,DS1054Z,DS1ZA172215665,00.04.04.SP4", ":/devices/rigol_1000z.js"},
    {"yokogawa", "YOKOGAWA,710130,91T524631,F2.42", ":/devices/yokogawa.js"},
};

// The pages that ask the user a question, and the line a "No" on each logs.
const struct
{
    CheckWizard::PageId page;
    const char *failure;
} Questions[] = {
    {CheckWizard::TestSetupSendPage, "Sending back setup to DSO failed."},
    {CheckWizard::TestMeasPage, "Doing measurements from DSO failed."},
    {CheckWizard::TestScreendumpPage, "Screenshot from DSO failed."},
};

const char *failureLineOf(int page)
{
    for (const auto &question : Questions) {
        if (question.page == page)
            return question.failure;
    }
    return "";
}

QString resourceText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// A picture as the DSO sent it: its bytes alone, or behind the header of a
// definite-length block ("#", a digit, the length).
QImage pictureOf(const QByteArray &block)
{
    const QImage plain = QImage::fromData(block);
    if (!plain.isNull() || !block.startsWith('#') || block.size() < 2)
        return plain;
    const int digits = block.at(1) - '0';
    return QImage::fromData(block.mid(2 + qBound(0, digits, 9)));
}

}  // namespace

Q_DECLARE_METATYPE(CheckWizard::PageId)

class TestWizardRun : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyAnswerYes_data();
    void everyAnswerYes();
    void oneAnswerNo_data();
    void oneAnswerNo();
    void faultsEndOnFailurePanels_data();
    void faultsEndOnFailurePanels();
    void unknownMakerWithoutFileGoesToReport();

private:
    void dsoRows();
    bool startDso(const QString &family, const QString &identity, const QStringList &faults = {});
    // Accepts a test file that carries the script, its match_dso claiming the DSO.
    bool chooseTestFile(CheckWizard &wizard, const QString &script);
    QStringList reports() const;
    // The single report written since `before`, read back; its log and blocks.
    bool readNewReport(const QStringList &before, QString &log, QDir &blocks);

    InstrumentTestBed m_bed;
    QTemporaryDir m_home;
    // CTest runs the functions side by side, each on an address of its own.
    QString m_address = qEnvironmentVariable("WIZARDRUN_ADDRESS", QStringLiteral("127.0.1.1"));
    int m_files = 0;
};

void TestWizardRun::initTestCase()
{
    QVERIFY(m_home.isValid());
    // The reports go to a Desktop of the test's own.
    qputenv("HOME", QFile::encodeName(m_home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral(".config"))));
    QVERIFY(QDir(m_home.path()).mkpath(QStringLiteral("Desktop")));
    QCOMPARE(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation),
             m_home.filePath(QStringLiteral("Desktop")));
    CheckLogger::instance();
    WizardDriver::keepUpdateCheckLocal();
    QVERIFY(m_bed.configure());
}

bool TestWizardRun::startDso(const QString &family, const QString &identity,
                             const QStringList &faults)
{
    return m_bed.startInstrument(m_address, QStringList{QStringLiteral("--family"), family,
                                                        QStringLiteral("--idn"), identity} +
                                                faults);
}

bool TestWizardRun::chooseTestFile(CheckWizard &wizard, const QString &script)
{
    // Support's file for this DSO: its family's script, claiming the DSO.
    const QString stem = m_home.filePath(QStringLiteral("file%1").arg(++m_files));
    QFile members(stem + QStringLiteral(".json"));
    QFile code(stem + QStringLiteral(".js"));
    if (!members.open(QIODevice::WriteOnly) || !code.open(QIODevice::WriteOnly))
        return false;
    members.write(QJsonDocument(QJsonObject{{"tool_version", "1.0"}}).toJson());
    code.write(QStringLiteral("var driver = %1\ndriver.match_dso = function () { return 1; };\n"
                              "driver;\n")
                   .arg(script)
                   .toUtf8());
    members.close();
    code.close();
    const QString path = stem + QStringLiteral(".tst");
    if (QProcess::execute(QStringLiteral(TESTFILESEALER_PATH),
                          {members.fileName(), code.fileName(), path}) != 0)
        return false;

    QWizardPage *page = wizard.currentPage();
    page->findChild<QRadioButton *>(QStringLiteral("radioButtonYes"))->click();
    WizardDriver::whenModalOpens([path](QWidget *modal) {
        if (auto *dialog = qobject_cast<QFileDialog *>(modal)) {
            dialog->selectFile(path);
            static_cast<QDialog *>(dialog)->accept();
        }
    });
    page->findChild<QAbstractButton *>(QStringLiteral("pushButtonBrowse"))->click();
    return page->findChild<QLineEdit *>(QStringLiteral("lineEdit"))->text() == path;
}

QStringList TestWizardRun::reports() const
{
    const QDir desktop(m_home.filePath(QStringLiteral("Desktop")));
    return desktop.entryList({QStringLiteral("*.rpt")}, QDir::Files, QDir::Name);
}

bool TestWizardRun::readNewReport(const QStringList &before, QString &log, QDir &blocks)
{
    QStringList written = reports();
    for (const QString &name : before)
        written.removeOne(name);
    if (written.size() != 1)
        return false;
    const QString path = m_home.filePath(QStringLiteral("Desktop/") + written.constFirst());
    const QString folder = m_home.filePath(QStringLiteral("blocks%1").arg(++m_files));

    QProcess reader;
    reader.start(QStringLiteral(REPORTREADER_PATH), {path});
    if (!reader.waitForFinished(WizardDriver::RequestBoundMs) || reader.exitCode() != 0)
        return false;
    log = QString::fromUtf8(reader.readAllStandardOutput());
    blocks.setPath(folder);
    return QProcess::execute(QStringLiteral(REPORTREADER_PATH),
                             {QStringLiteral("--extract"), folder, path}) == 0;
}

void TestWizardRun::dsoRows()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("identity");
    QTest::addColumn<QString>("fileScript");
    QTest::addColumn<CheckWizard::PageId>("rejectedPage");
    int row = 0;
    for (const Dso &dso : Dsos) {
        // Each family says "No" on another question.
        const auto rejected = Questions[row++ % std::size(Questions)].page;
        QTest::newRow(dso.family) << dso.family << dso.identity
                                  << (dso.fileScript ? resourceText(dso.fileScript) : QString())
                                  << rejected;
    }
}

void TestWizardRun::everyAnswerYes_data()
{
    dsoRows();
}

// A DSO of a known maker that passes every test ends on the success page and
// leaves no report; one tested through a test file always reports.
void TestWizardRun::everyAnswerYes()
{
    QFETCH(QString, family);
    QFETCH(QString, identity);
    QFETCH(QString, fileScript);
    QVERIFY(startDso(family, identity));
    const QStringList before = reports();

    CheckWizard wizard;
    wizard.show();
    QVERIFY(WizardDriver::chooseDso(wizard, m_address));
    if (!fileScript.isEmpty())
        QVERIFY(chooseTestFile(wizard, fileScript));
    WizardDriver::Run run;
    QVERIFY(WizardDriver::runTests(wizard, run));

    if (fileScript.isEmpty()) {
        for (int id : {CheckWizard::TestSetupPage, CheckWizard::TestSetupSendPage,
                       CheckWizard::TestMeasPage, CheckWizard::TestScreendumpPage})
            QCOMPARE(run.panels.value(id, -1), int(ResultPanel));
        QCOMPARE(wizard.currentId(), int(CheckWizard::FinishPage));
        QCOMPARE(wizard.currentPage()->subTitle(), QStringLiteral("All tests passed"));
        QCOMPARE(reports(), before);
    } else {
        QCOMPARE(wizard.currentId(), int(CheckWizard::FinishSendPage));
        QString log;
        QDir blocks;
        QVERIFY(readNewReport(before, log, blocks));
        QVERIFY(log.contains("DSO Screenshot, OK") || log.contains("DSO measurement, OK"));
    }
    wizard.button(QWizard::FinishButton)->click();
}

void TestWizardRun::oneAnswerNo_data()
{
    dsoRows();
}

// A "No" ends on the report page; the report holds the verdict with the
// comment on one line, and the blocks the DSO sent: the setup and the picture.
void TestWizardRun::oneAnswerNo()
{
    QFETCH(QString, family);
    QFETCH(QString, identity);
    QFETCH(QString, fileScript);
    QFETCH(CheckWizard::PageId, rejectedPage);
    QVERIFY(startDso(family, identity));
    const QStringList before = reports();
    const QString comment = QStringLiteral("%1 & <co> \"wrong\"\nsecond line").arg(family);

    CheckWizard wizard;
    wizard.show();
    QVERIFY(WizardDriver::chooseDso(wizard, m_address));
    if (!fileScript.isEmpty())
        QVERIFY(chooseTestFile(wizard, fileScript));
    WizardDriver::Run run;
    QVERIFY(WizardDriver::runTests(wizard, run, rejectedPage, comment));
    QCOMPARE(wizard.currentId(), int(CheckWizard::FinishSendPage));

    QString log;
    QDir blocks;
    QVERIFY(readNewReport(before, log, blocks));
    const QString quoted = QStringLiteral("\"%1 & <co> \\\"wrong\\\"\\nsecond line\"").arg(family);
    QVERIFY2(log.contains(QLatin1String(failureLineOf(rejectedPage))) &&
                 log.contains(QLatin1String("Comments:")) && log.contains(quoted),
             qPrintable(log.right(2000)));

    // The setup kept by the download test arrived as a block, or, short and
    // plain, as text of the log.
    if (!run.setup.isEmpty()) {
        bool found = log.contains(QString::fromLatin1(run.setup));
        for (const QFileInfo &block : blocks.entryInfoList(QDir::Files)) {
            QFile file(block.filePath());
            found = found || (file.open(QIODevice::ReadOnly) && file.readAll().contains(run.setup));
        }
        QVERIFY2(found, "no block holds the setup");
    }
    // The picture shown came from a block of the report.
    if (!run.picture.isEmpty()) {
        bool found = false;
        for (const QFileInfo &block : blocks.entryInfoList(QDir::Files)) {
            QFile file(block.filePath());
            const QImage image =
                file.open(QIODevice::ReadOnly) ? pictureOf(file.readAll()) : QImage();
            found =
                found || (!image.isNull() && QPixmap::fromImage(image)
                                                     .scaledToWidth(300, Qt::FastTransformation)
                                                     .scaledToHeight(200, Qt::FastTransformation)
                                                     .size() == run.picture);
        }
        QVERIFY2(found, "no block decodes to the picture shown");
    }
    wizard.button(QWizard::FinishButton)->click();
}

void TestWizardRun::faultsEndOnFailurePanels_data()
{
    QTest::addColumn<QString>("family");
    QTest::addColumn<QString>("identity");
    QTest::addColumn<QStringList>("faults");
    QTest::addColumn<CheckWizard::PageId>("failingPage");
    QTest::addColumn<QString>("cause");
    // Where the DSO falls silent (its process stopped); none for faults of dsosim.
    QTest::addColumn<int>("silentFrom");

    const QString tek = QStringLiteral("TEKTRONIX,MSO58LP,C048213,CF:91.1CT FV:1.44.3.433");
    const QString rtp = QStringLiteral("Rohde&Schwarz,RTP084,1320.5007K08/100123,4.70.1.0");
    QTest::newRow("setup timeout, script")
        << "tektronix" << tek << QStringList{"--hang-command", "*LRN?"}
        << CheckWizard::TestSetupPage << "viRead() failed" << -1;
    QTest::newRow("setup timeout, vendor")
        << "rs-rtp" << rtp << QStringList{"--hang-command", "MMEMory:DATA?"}
        << CheckWizard::TestSetupPage << "viRead() failed" << -1;
    // The link ends once the setup has been read, before the upload.
    QTest::newRow("upload fails") << "tektronix" << tek << QStringList{"--drop-after", "6"}
                                  << CheckWizard::TestSetupSendPage << "viWrite( \"DATA_WRITTEN_"
                                  << -1;
    QTest::newRow("measurement not a number")
        << "tektronix" << tek << QStringList{"--garbage-command", "MEASUREMENT:MEAS1:VALUE?"}
        << CheckWizard::TestMeasPage << "is not a number" << -1;
    // The setup is shorter, the picture longer than that.
    QTest::newRow("link dropped during the screenshot")
        << "tektronix" << tek << QStringList{"--drop-during-transfer", "60000"}
        << CheckWizard::TestScreendumpPage << "viRead() failed" << -1;
    QTest::newRow("picture does not decode")
        << "rs-rtp" << rtp << QStringList{"--truncate-block", "100"}
        << CheckWizard::TestScreendumpPage << "image is null" << -1;
    // The first command of the screenshot times out (error code of VI_ERROR_TMO).
    QTest::newRow("DSO falls silent")
        << "rs-rtp" << rtp << QStringList{} << CheckWizard::TestScreendumpPage << "bfff0015"
        << int(CheckWizard::TestScreendumpPage);
}

// Whatever the DSO does wrong, the run goes on over the failure panel and
// ends on the report page, with the cause in the report; nothing hangs.
void TestWizardRun::faultsEndOnFailurePanels()
{
    QFETCH(QString, family);
    QFETCH(QString, identity);
    QFETCH(QStringList, faults);
    QFETCH(CheckWizard::PageId, failingPage);
    QFETCH(QString, cause);
    QFETCH(int, silentFrom);
    QVERIFY(startDso(family, identity, faults));
    const QStringList before = reports();
    const auto pid = pid_t(m_bed.instrumentProcessId());
    // A stopped simulator is let go again, or it could not be stopped for good.
    const auto resume = qScopeGuard([pid] { ::kill(pid, SIGCONT); });

    CheckWizard wizard;
    wizard.show();
    QVERIFY(WizardDriver::chooseDso(wizard, m_address));
    WizardDriver::Run run;
    QVERIFY(WizardDriver::runTests(wizard, run, -1, QString(), [pid, silentFrom](int page) {
        if (page == silentFrom)
            ::kill(pid, SIGSTOP);
    }));
    QCOMPARE(run.panels.value(failingPage, -1), int(FailurePanel));
    QCOMPARE(wizard.currentId(), int(CheckWizard::FinishSendPage));

    QString log;
    QDir blocks;
    QVERIFY(readNewReport(before, log, blocks));
    QVERIFY2(log.contains(cause), qPrintable(log.right(3000)));
    wizard.button(QWizard::FinishButton)->click();
}

// Without a test file nothing drives a DSO of no known maker: no test runs and
// the check ends on the report page.
void TestWizardRun::unknownMakerWithoutFileGoesToReport()
{
    QVERIFY(startDso(QStringLiteral("rigol"),
                     QStringLiteral("RIGOL TECHNOLOGIES,DS1054Z,DS1ZA172215665,00.04.04.SP4")));
    const QStringList before = reports();

    CheckWizard wizard;
    wizard.show();
    QVERIFY(WizardDriver::chooseDso(wizard, m_address));
    QVERIFY(WizardDriver::next(wizard, CheckWizard::FinishSendPage));
    QString log;
    QDir blocks;
    QVERIFY(readNewReport(before, log, blocks));
    QVERIFY(log.contains("RIGOL TECHNOLOGIES"));
    wizard.button(QWizard::FinishButton)->click();
}

QTEST_MAIN(TestWizardRun)
#include "tst_wizardrun.moc"
