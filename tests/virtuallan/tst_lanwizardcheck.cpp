// A whole check as a user makes it on a LAN: Discover lists the DSOs of the
// virtual LAN (scripts/virtual-lan.sh) through the VISA library and the
// VXI-11 broadcast, the first one is chosen, the four tests run, one "No"
// ends on the report page, and the report on the Desktop reads back with
// tools/reportreader. The same program runs on Linux and as a Windows
// program under Wine; LAN_CHECK_BLOCKS names a folder that keeps the
// report's blocks (and FOLDER.log its log), so that the two runs can be
// compared.

#include "app/checklogger.h"
#include "discovery/dnssdlibrary.h"
#include "tests/virtuallan/lanprobesupport.h"
#include "tests/wizard/wizarddriver.h"
#include "visa/visalibrary.h"

#include <QDir>
#include <QLabel>
#include <QListWidget>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

namespace {

QStringList reportsOn(const QDir &desktop)
{
    return desktop.entryList({QStringLiteral("*.rpt")}, QDir::Files, QDir::Name);
}

// The row of the entry for address; entries end in " - <address>".
int rowOf(const QListWidget *list, const QString &address)
{
    for (int row = 0; row < list->count(); ++row) {
        if (list->item(row)->text().endsWith(QStringLiteral(" - ") + address))
            return row;
    }
    return -1;
}

}  // namespace

class TestLanWizardCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void discoveredDsoWithOneAnswerNo();

private:
    QTemporaryDir m_home;
};

void TestLanWizardCheck::initTestCase()
{
    const QString refusal = broadcastRefusal();
    if (!refusal.isEmpty())
        QSKIP(qPrintable(QStringLiteral("refusing to broadcast: ") + refusal));
    // Where a home folder decides (Linux), the report goes to a Desktop of the
    // test's own; on Windows it goes to the user's Desktop, as for a user.
    QVERIFY(m_home.isValid());
    qputenv("HOME", QFile::encodeName(m_home.path()));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(m_home.filePath(QStringLiteral(".config"))));
    QVERIFY(QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation)));
    CheckLogger::instance();
    WizardDriver::keepUpdateCheckLocal();
    // As the wizard's start does.
    QVERIFY(VisaLibrary::instance()->load());
    DnsSdLibrary::instance()->load();
}

void TestLanWizardCheck::discoveredDsoWithOneAnswerNo()
{
    const QStringList dsos =
        qEnvironmentVariable("TARVIK_LAN_DSOS").split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QVERIFY2(!dsos.isEmpty(), "no DSO on the LAN (TARVIK_LAN_DSOS)");
    const QString address = dsos.constFirst();
    const QDir desktop(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
    const QStringList before = reportsOn(desktop);

    CheckWizard wizard;
    wizard.show();
    QVERIFY(WizardDriver::next(wizard, CheckWizard::UpdatePage));
    QVERIFY(WizardDriver::next(wizard, CheckWizard::VisaPage));
    QVERIFY(WizardDriver::next(wizard, CheckWizard::ChooseDsoPage));
    QWizardPage *page = wizard.currentPage();
    auto *list = page->findChild<QListWidget *>(QStringLiteral("listWidget"));
    QTest::mouseClick(page->findChild<QPushButton *>(QStringLiteral("buttonDiscover")),
                      Qt::LeftButton);
    // The broadcast finds every DSO; the VISA library lists the first one.
    for (const QString &dso : dsos) {
        QVERIFY2(
            QTest::qWaitFor([&] { return rowOf(list, dso) >= 0; }, WizardDriver::RequestBoundMs),
            qPrintable(dso + QStringLiteral(" was not listed")));
    }
    list->setCurrentRow(rowOf(list, address));
    QVERIFY(WizardDriver::next(wizard, CheckWizard::ConfFilePage));

    WizardDriver::Run run;
    QVERIFY(WizardDriver::runTests(wizard, run, CheckWizard::TestMeasPage,
                                   QStringLiteral("values differ from the screen")));
    for (int id : {CheckWizard::TestSetupPage, CheckWizard::TestSetupSendPage,
                   CheckWizard::TestMeasPage, CheckWizard::TestScreendumpPage})
        QCOMPARE(run.panels.value(id, -1), int(ResultPanel));
    QCOMPARE(wizard.currentId(), int(CheckWizard::FinishSendPage));

    QStringList written = reportsOn(desktop);
    for (const QString &name : before)
        written.removeOne(name);
    QCOMPARE(written.size(), 1);
    const QString report = desktop.filePath(written.constFirst());
    // The mail link attaches the report by the path the system knows it by
    // (backslashes on Windows).
    const QString attachment =
        QString::fromLatin1(QDir::toNativeSeparators(report).toUtf8().toPercentEncoding());
    QVERIFY(wizard.currentPage()
                ->findChild<QLabel *>(QStringLiteral("labelInfo"))
                ->text()
                .contains(QStringLiteral("attachment=") + attachment));

    QTemporaryDir scratch;
    const QString kept = qEnvironmentVariable("LAN_CHECK_BLOCKS");
    const QString folder = kept.isEmpty() ? scratch.filePath(QStringLiteral("blocks")) : kept;
    QProcess reader;
    reader.start(QStringLiteral(REPORTREADER_PATH), {report});
    QVERIFY(reader.waitForFinished(WizardDriver::RequestBoundMs));
    QCOMPARE(reader.exitCode(), 0);
    const QByteArray log = reader.readAllStandardOutput();
    QVERIFY(log.contains("Try connection to:  \"TCPIP0::" + address.toLatin1() + "::INSTR\""));
    QVERIFY2(log.contains("Doing measurements from DSO failed.") &&
                 log.contains("values differ from the screen"),
             log.right(2000).constData());
    QCOMPARE(QProcess::execute(QStringLiteral(REPORTREADER_PATH),
                               {QStringLiteral("--extract"), folder, report}),
             0);
    // The setup the download test kept and the picture shown came as blocks.
    QVERIFY(!run.setup.isEmpty());
    QVERIFY(!run.picture.isEmpty());
    QVERIFY(QDir(folder).entryList(QDir::Files).size() >= 2);
    QFile logFile(folder + QStringLiteral(".log"));
    QVERIFY(logFile.open(QIODevice::WriteOnly) && logFile.write(log) == log.size());
    wizard.button(QWizard::FinishButton)->click();
}

QTEST_MAIN(TestLanWizardCheck)
#include "tst_lanwizardcheck.moc"
