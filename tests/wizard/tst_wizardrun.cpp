// Whole checks through the wizard, first page to last, driven as a user does:
// the DSO entered by its address, the test pages answered, against
// tools/dsosim through tools/lanvisa. Every family that a driver script or a
// built-in vendor driver serves runs once with every answer "Yes" and once
// with a "No"; faults of the DSO end on the failure panels. Reports are read
// back with tools/reportreader.

#include "app/checklogger.h"
#include "tests/common/instrumenttestbed.h"
#include "tests/common/reportlog.h"
#include "tests/common/testdesktop.h"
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
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <functional>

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

// The name support's page gives each test page.
const char *testNameOf(int page)
{
    switch (page) {
        case CheckWizard::TestSetupPage:
            return "Setup download";
        case CheckWizard::TestSetupSendPage:
            return "Setup upload";
        case CheckWizard::TestMeasPage:
            return "Measurements";
        default:
            return "Screenshot";
    }
}

const char *failureLineOf(int page)
{
    for (const auto &question : Questions) {
        if (question.page == page)
            return question.failure;
    }
    return "";
}

// The faults dsosim injects into one command of a test page.
enum class Fault { Timeout, DroppedLink, DroppedMidAnswer, Garbage, TruncatedBlock, Silent };

// A set of faults.
constexpr unsigned faultBit(Fault fault)
{
    return 1u << unsigned(fault);
}
constexpr unsigned EveryFault = ~0u;

const struct FaultKind
{
    Fault fault;
    const char *name;
    const char *option;  // dsosim's option
    const char *value;   // its value; none: the header of the page's command
    const char *cause;   // in the report's log; none: the page's own
} FaultKinds[] = {
    // VI_ERROR_TMO: the answer, or the acknowledgement of a write, never came.
    {Fault::Timeout, "timeout", "--hang-command", nullptr, "error code  bfff0015"},
    // VI_ERROR_CONN_LOST
    {Fault::DroppedLink, "dropped link", "--drop-command", nullptr, "error code  bfff00a6"},
    {Fault::DroppedMidAnswer, "dropped link mid-answer", "--drop-during-transfer", "20000",
     "error code  bfff00a6"},
    {Fault::Garbage, "garbage", "--garbage-command", nullptr, nullptr},
    {Fault::TruncatedBlock, "truncated block", "--truncate-block", "100", nullptr},
    // Not even the writes are acknowledged any more: VI_ERROR_TMO.
    {Fault::Silent, "silent DSO", "--silent-command", nullptr, "error code  bfff0015"},
};

// What a test page sends a DSO of one family, as the faults aim at it.
struct PageTarget
{
    CheckWizard::PageId page;
    const char *name;
    // Header of the command the faults hit; none: no fault aims at the page.
    const char *command;
    // A command the page sends before it, when earlier pages send it too.
    const char *armedBy;
    // How the page tells garbage in its answer; none: it reads nothing it
    // could judge.
    const char *garbageCause;
    // How it tells a block cut short; none: its answer is no block.
    const char *truncatedCause;
};

const struct FaultFamily
{
    const char *family;
    const char *identity;
    // A driver script goes on after a failed call, a vendor driver stops.
    bool script;
    unsigned faults;  // the faults tried on its pages
    PageTarget pages[4];
} FaultFamilies[] = {
    {"tektronix",
     "TEKTRONIX,MSO58LP,C048213,CF:91.1CT FV:1.44.3.433",
     true,
     EveryFault,
     {// The learn string is the DSO's own text, taken as it comes.
      {CheckWizard::TestSetupPage, "setup", "*LRN?", nullptr, nullptr, nullptr},
      // The upload writes the learn string back; it begins with this setting.
      {CheckWizard::TestSetupSendPage, "upload", "HEADer", nullptr, nullptr, nullptr},
      {CheckWizard::TestMeasPage, "measurements", "MEASUrement:MEAS#:VALue?", nullptr,
       "is not a number", nullptr},
      // The picture comes as the file's plain bytes, without a block header.
      {CheckWizard::TestScreendumpPage, "screenshot", "FILESystem:READFile", nullptr,
       "image is null", nullptr}}},
    {"rs-rtp",
     "Rohde&Schwarz,RTP084,1320.5007K08/100123,4.70.1.0",
     false,
     EveryFault,
     {{CheckWizard::TestSetupPage, "setup", "MMEMory:DATA?", nullptr, nullptr,
       "Block answer shorter than its header"},
      {CheckWizard::TestSetupSendPage, "upload", "MMEMory:DATA", nullptr, nullptr, nullptr},
      {CheckWizard::TestMeasPage, "measurements", "MEASurement#:RESult?", nullptr,
       "No number in measurement answer", nullptr},
      // The picture is fetched from the DSO's disk as the setup was.
      {CheckWizard::TestScreendumpPage, "screenshot", "MMEMory:DATA?", "HCOPy:IMMediate",
       "image is null", "image is null"}}},
    // A script that polls for completion, and one that reads its setup and
    // picture as blocks. The link dropped at the hardcopy would leave the
    // polling to ask a DSO that can no longer answer.
    {"rs-rtb",
     "Rohde&Schwarz,RTB2004,1333.1005k04/102345,02.300",
     true,
     faultBit(Fault::DroppedLink) | faultBit(Fault::TruncatedBlock),
     {{CheckWizard::TestSetupPage, "setup", "MMEMory:DATA?", nullptr, nullptr,
       "Block answer shorter than its header"},
      {CheckWizard::TestSetupSendPage, "upload", nullptr, nullptr, nullptr, nullptr},
      {CheckWizard::TestMeasPage, "measurements", nullptr, nullptr, nullptr, nullptr},
      {CheckWizard::TestScreendumpPage, "screenshot", "HCOPy:IMMediate", "HCOPy:IMMediate", nullptr,
       "Block answer shorter than its header"}}},
};

bool applies(Fault fault, const FaultFamily &family, const PageTarget &target)
{
    if (!target.command || !(family.faults & faultBit(fault)))
        return false;
    switch (fault) {
        case Fault::Garbage:
            // A setup is the DSO's own bytes, whatever they hold; the upload
            // reads no answer.
            return target.garbageCause != nullptr;
        case Fault::TruncatedBlock:
            return target.truncatedCause != nullptr;
        case Fault::DroppedMidAnswer:
            // Only a picture is longer than what the link lets through: the
            // setups and answers are far shorter.
            return target.page == CheckWizard::TestScreendumpPage;
        case Fault::Silent:
            // A silent DSO stays silent. On the pages after, a driver script
            // waits out the timeout of each of its calls (the screenshot
            // script: seven of 20 s), far beyond a test's bound; so the script
            // family falls silent on its last page only.
            return !family.script || target.page == CheckWizard::TestScreendumpPage;
        case Fault::Timeout:
        case Fault::DroppedLink:
            break;
    }
    return true;
}

// The calls that a script request began after the first message that holds
// cause (the link found gone), up to the next request.
QStringList callsAfterLinkLost(const QStringList &messages, const QString &cause)
{
    QStringList calls;
    int index = 0;
    while (index < messages.size() && !messages.at(index).contains(cause))
        ++index;
    for (++index; index < messages.size(); ++index) {
        const QString &message = messages.at(index);
        if (message.contains(QLatin1String("##### Calling JS function")))
            break;
        if (message.endsWith(QLatin1String(") called")) ||
            message.contains(QLatin1String("viRead() reading")))
            calls.append(message);
    }
    return calls;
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
    // Copies the report into WIZARDRUN_REPORTS, when set, named after the test
    // function and row, for support's tools to be tried on.
    static bool keepReport(const QString &path);
    // The single report written since `before`, read back; its log and blocks.
    bool readNewReport(const QStringList &before, QString &log, QDir &blocks);
    // The last report's page from tools/reportreader, or why there is none.
    QString lastReportPage() const;

    InstrumentTestBed m_bed;
    QTemporaryDir m_home;
    // CTest runs the functions side by side, each on an address of its own.
    QString m_address = qEnvironmentVariable("WIZARDRUN_ADDRESS", QStringLiteral("127.0.1.1"));
    int m_files = 0;
    QString m_lastReport;
};

void TestWizardRun::initTestCase()
{
    QVERIFY(m_home.isValid());
    // The reports go to a Desktop of the test's own.
    QVERIFY(useDesktopIn(m_home.path()));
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

bool TestWizardRun::keepReport(const QString &path)
{
    const QString folder = qEnvironmentVariable("WIZARDRUN_REPORTS");
    if (folder.isEmpty())
        return true;
    QString name = QLatin1String(QTest::currentTestFunction());
    if (QTest::currentDataTag())
        name += QLatin1Char('-') + QLatin1String(QTest::currentDataTag());
    name.replace(QRegularExpression(QStringLiteral("[^A-Za-z0-9_-]+")), QStringLiteral("_"));
    const QString kept = QDir(folder).filePath(name + QStringLiteral(".rpt"));
    QFile::remove(kept);
    return QDir().mkpath(folder) && QFile::copy(path, kept);
}

bool TestWizardRun::readNewReport(const QStringList &before, QString &log, QDir &blocks)
{
    QStringList written = reports();
    for (const QString &name : before)
        written.removeOne(name);
    if (written.size() != 1)
        return false;
    const QString path = m_home.filePath(QStringLiteral("Desktop/") + written.constFirst());
    if (!keepReport(path))
        return false;
    m_lastReport = path;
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

QString TestWizardRun::lastReportPage() const
{
    const QString page = m_home.filePath(QStringLiteral("page%1.html").arg(m_files));
    QProcess reader;
    reader.start(QStringLiteral(REPORTREADER_PATH),
                 {QStringLiteral("--html"), m_lastReport, QStringLiteral("-o"), page});
    QFile file(page);
    if (!reader.waitForFinished(WizardDriver::RequestBoundMs) || reader.exitCode() != 0 ||
        !file.open(QIODevice::ReadOnly))
        return QStringLiteral("no page: ") + QString::fromUtf8(reader.readAllStandardError());
    return QString::fromUtf8(file.readAll());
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
    // The picture shown came from a block of the report: reduced, and smaller
    // still where the test platform's screen (800 x 600) has no room for it.
    if (!run.picture.isEmpty()) {
        bool found = false;
        for (const QFileInfo &block : blocks.entryInfoList(QDir::Files)) {
            QFile file(block.filePath());
            const QImage image =
                file.open(QIODevice::ReadOnly) ? pictureOf(file.readAll()) : QImage();
            if (image.isNull())
                continue;
            const QPixmap reduced = QPixmap::fromImage(image)
                                        .scaledToWidth(300, Qt::FastTransformation)
                                        .scaledToHeight(200, Qt::FastTransformation);
            found = found || reduced.size() == run.picture ||
                    reduced.scaledToHeight(run.picture.height(), Qt::SmoothTransformation).size() ==
                        run.picture;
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
    // The link is gone: the script's request must make no call after that.
    QTest::addColumn<bool>("linkGone");

    // CTest runs parts of the table side by side: the rows whose tag begins so.
    const QString part = qEnvironmentVariable("WIZARDRUN_FAULTS");
    for (const FaultFamily &family : FaultFamilies) {
        for (const PageTarget &target : family.pages) {
            for (const FaultKind &fault : FaultKinds) {
                if (!applies(fault.fault, family, target))
                    continue;
                const QString tag =
                    QStringLiteral("%1/%2/%3")
                        .arg(QLatin1String(target.name), QLatin1String(family.family),
                             QLatin1String(fault.name));
                if (!tag.startsWith(part))
                    continue;
                QStringList faults;
                if (target.armedBy)
                    faults << QStringLiteral("--fault-after") << QLatin1String(target.armedBy);
                faults << QLatin1String(fault.option)
                       << QLatin1String(fault.value ? fault.value : target.command);
                const char *cause = fault.cause;
                if (fault.fault == Fault::Garbage)
                    cause = target.garbageCause;
                else if (fault.fault == Fault::TruncatedBlock)
                    cause = target.truncatedCause;
                const bool linkGone = family.script && (fault.fault == Fault::DroppedLink ||
                                                        fault.fault == Fault::DroppedMidAnswer);
                QTest::newRow(qPrintable(tag))
                    << family.family << family.identity << faults << target.page
                    << QString::fromLatin1(cause) << linkGone;
            }
        }
    }
}

// Whatever the DSO does wrong on a page, the pages before it pass, it ends on
// its failure panel, and the run goes on to the report page, with the cause
// in the report; nothing hangs.
void TestWizardRun::faultsEndOnFailurePanels()
{
    QFETCH(QString, family);
    QFETCH(QString, identity);
    QFETCH(QStringList, faults);
    QFETCH(CheckWizard::PageId, failingPage);
    QFETCH(QString, cause);
    QFETCH(bool, linkGone);
    QVERIFY(startDso(family, identity, faults));
    const QStringList before = reports();
    const ReportLog runLog;

    CheckWizard wizard;
    wizard.show();
    QVERIFY(WizardDriver::chooseDso(wizard, m_address));
    WizardDriver::Run run;
    QVERIFY(WizardDriver::runTests(wizard, run));
    for (auto panel = run.panels.cbegin(); panel != run.panels.cend(); ++panel) {
        if (panel.key() < failingPage)
            QCOMPARE(panel.value(), int(ResultPanel));
    }
    QCOMPARE(run.panels.value(failingPage, -1), int(FailurePanel));
    QCOMPARE(wizard.currentId(), int(CheckWizard::FinishSendPage));

    QString log;
    QDir blocks;
    QVERIFY(readNewReport(before, log, blocks));
    QVERIFY2(log.contains(cause), qPrintable(log.right(3000)));
    // Support's page names the cause on the failed test's row, with the
    // time its request took; a VISA error by its status.
    const QString page = lastReportPage();
    const QString shownCause = cause.startsWith(QLatin1String("error code  "))
                                   ? QStringLiteral("(%1)").arg(cause.mid(12).toUpper())
                                   : cause;
    const QRegularExpression row(
        QStringLiteral("<tr class=\"test failed\"><td>%1</td><td class=\"result\">failed</td>"
                       "<td><p class=\"cause\">[^<]*%2[^<]*\\(<a href=\"#line-\\d+\">line "
                       "\\d+</a>\\)</p>.*?<td class=\"time\">\\d+\\.\\d\\d s</td>")
            .arg(QLatin1String(testNameOf(failingPage)),
                 QRegularExpression::escape(shownCause.toHtmlEscaped())));
    QVERIFY2(row.match(page).hasMatch(), qPrintable(row.pattern()));
    QVERIFY(page.contains(QStringLiteral("<td id=\"version\">1.14 on ")));
    if (linkGone) {
        // No call would wait for a DSO that cannot answer.
        const QStringList calls = callsAfterLinkLost(runLog.messages(), cause);
        QVERIFY2(calls.isEmpty(), qPrintable(calls.join(QLatin1Char('\n'))));
    }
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
