// The test pages on their own, each entered as the wizard enters it, with a
// driver script that answers without I/O: how values and pictures are shown,
// what the verdicts log, when the upload page asks its question.

#include "tests/common/instrumenttestbed.h"
#include "tests/common/reportlog.h"
#include "app/checklogger.h"
#include "tests/wizard/testpagewizard.h"
#include "tests/wizard/wizarddriver.h"
#include "visa/visadevice.h"
#include "wizard/checkwizard.h"
#include "wizard/testverdict.h"

#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTreeWidget>
#include <QtTest>

#include <memory>

namespace {

using TestPageWizard::driverScript;

// No instrument listens there: the session fails to open at once, and the
// driver scripts need none.
const char Address[] = "127.0.1.30";

// Whether the debug messages follow one another among the messages.
bool logsInARow(const QStringList &messages, const QStringList &expected)
{
    QStringList lines;
    for (const QString &line : expected)
        lines.append(QStringLiteral("DEBUG: ") + line);
    const int first = messages.indexOf(lines.value(0));
    return first >= 0 && messages.mid(first, lines.size()) == lines;
}

}  // namespace

class TestTestPages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void measurementsAreShownInGeneralFormat_data();
    void measurementsAreShownInGeneralFormat();
    void failedChannelShowsTheFailurePanel_data();
    void failedChannelShowsTheFailurePanel();
    void verdictsAreLogged_data();
    void verdictsAreLogged();
    void pictureIsReduced_data();
    void pictureIsReduced();
    void uploadQuestionWaitsForTheSettleTime();
    void requestTimeIsLogged_data();
    void requestTimeIsLogged();

private:
    // A wizard on page id whose device runs script; the page entered.
    std::unique_ptr<CheckWizard> wizardAt(int id, const QString &script);

    InstrumentTestBed m_bed;
};

void TestTestPages::initTestCase()
{
    // Pages log from the GUI thread, requests from worker threads.
    CheckLogger::instance();
    QVERIFY(m_bed.configure());
}

std::unique_ptr<CheckWizard> TestTestPages::wizardAt(int id, const QString &script)
{
    return TestPageWizard::wizardAt(id, QLatin1String(Address), script);
}

void TestTestPages::measurementsAreShownInGeneralFormat_data()
{
    QTest::addColumn<QString>("channel1");
    QTest::addColumn<QString>("channel2");
    QTest::addColumn<QStringList>("shown");

    QTest::newRow("small and large") << "0.0012345678"
                                     << "1234567" << QStringList{"0.00123457", "1.23457e+06"};
    QTest::newRow("whole and negative") << "2"
                                        << "-0.000125" << QStringList{"2", "-0.000125"};
    QTest::newRow("tiny") << "1e-07"
                          << "-3.5e+20" << QStringList{"1e-07", "-3.5e+20"};
}

void TestTestPages::measurementsAreShownInGeneralFormat()
{
    QFETCH(QString, channel1);
    QFETCH(QString, channel2);
    QFETCH(QStringList, shown);

    auto wizard = wizardAt(CheckWizard::TestMeasPage, driverScript(channel1, channel2, {8, 8}));
    QVERIFY(wizard);
    QWizardPage *page = wizard->currentPage();
    QTRY_COMPARE(WizardDriver::panelOf(page), int(ResultPanel));
    auto *tree = page->findChild<QTreeWidget *>(QStringLiteral("treeWidget"));
    QCOMPARE(tree->headerItem()->text(0), QStringLiteral("Channel"));
    QCOMPARE(tree->headerItem()->text(1), QStringLiteral("Value"));
    QCOMPARE(tree->topLevelItemCount(), 2);
    for (int row = 0; row < 2; ++row) {
        QCOMPARE(tree->topLevelItem(row)->text(0), QStringLiteral("Channel %1").arg(row + 1));
        QCOMPARE(tree->topLevelItem(row)->text(1), shown.at(row));
    }
}

void TestTestPages::failedChannelShowsTheFailurePanel_data()
{
    QTest::addColumn<QString>("channel1");
    QTest::addColumn<QString>("channel2");
    QTest::addColumn<int>("rowsKept");

    QTest::newRow("channel 1") << QString() << "2" << 0;
    QTest::newRow("channel 2") << "1" << QString() << 1;
}

// Next becomes available on the failure panel; pressing it asks for a report
// and the page logs nothing of its own.
void TestTestPages::failedChannelShowsTheFailurePanel()
{
    QFETCH(QString, channel1);
    QFETCH(QString, channel2);
    QFETCH(int, rowsKept);

    auto wizard = wizardAt(CheckWizard::TestMeasPage, driverScript(channel1, channel2, {8, 8}));
    QVERIFY(wizard);
    QWizardPage *page = wizard->currentPage();
    QTRY_COMPARE(WizardDriver::panelOf(page), int(FailurePanel));
    QCOMPARE(page->findChild<QTreeWidget *>()->topLevelItemCount(), rowsKept);

    ReportLog log;
    QVERIFY(WizardDriver::next(*wizard, CheckWizard::TestScreendumpPage));
    QVERIFY(wizard->reportRequired());
    QCOMPARE(log.count(QStringLiteral("DEBUG: DSO measurement, OK")), 0);
    QCOMPARE(log.count(QStringLiteral("DEBUG: Comments:")), 0);
}

void TestTestPages::verdictsAreLogged_data()
{
    QTest::addColumn<int>("pageId");
    QTest::addColumn<bool>("yes");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QStringList>("logged");

    QTest::newRow("measurements, yes")
        << int(CheckWizard::TestMeasPage) << true << "" << QStringList{"DSO measurement, OK"};
    QTest::newRow("measurements, no without comment")
        << int(CheckWizard::TestMeasPage) << false << ""
        << QStringList{"Doing measurements from DSO failed.", "Comments:", "\"\""};
    QTest::newRow("screenshot, yes")
        << int(CheckWizard::TestScreendumpPage) << true << "" << QStringList{"DSO Screenshot, OK"};
    QTest::newRow("screenshot, no")
        << int(CheckWizard::TestScreendumpPage) << false << "grey \"lines\""
        << QStringList{"Screenshot from DSO failed.", "Comments:", "\"grey \\\"lines\\\"\""};
    QTest::newRow("upload, yes") << int(CheckWizard::TestSetupSendPage) << true << ""
                                 << QStringList{"Setup send/received correctly"};
    QTest::newRow("upload, no") << int(CheckWizard::TestSetupSendPage) << false << "trigger"
                                << QStringList{"Sending back setup to DSO failed.",
                                               "Comments:", "\"trigger\""};
}

// Next waits for an answer; the comment box follows "No" and keeps its text;
// only a "No" asks for a report.
void TestTestPages::verdictsAreLogged()
{
    QFETCH(int, pageId);
    QFETCH(bool, yes);
    QFETCH(QString, comment);
    QFETCH(QStringList, logged);

    auto wizard = wizardAt(pageId, driverScript("1", "2", {8, 8}));
    QVERIFY(wizard);
    QWizardPage *page = wizard->currentPage();
    QTRY_COMPARE_WITH_TIMEOUT(WizardDriver::panelOf(page), int(ResultPanel),
                              WizardDriver::RequestBoundMs);
    QAbstractButton *next = wizard->button(QWizard::NextButton);
    auto *yesButton = page->findChild<QRadioButton *>(QStringLiteral("radioButtonYes"));
    auto *noButton = page->findChild<QRadioButton *>(QStringLiteral("radioButtonNo"));
    auto *commentBox = page->findChild<QPlainTextEdit *>(QStringLiteral("plainTextEdit"));
    QVERIFY(!next->isEnabled());
    QVERIFY(!commentBox->isEnabled());

    noButton->click();
    QVERIFY(commentBox->isEnabled());
    QVERIFY(next->isEnabled());
    QTest::keyClicks(commentBox, comment);
    if (yes) {
        yesButton->click();
        QVERIFY(!commentBox->isEnabled());
        QCOMPARE(commentBox->toPlainText(), comment);
    }

    ReportLog log;
    next->click();
    QVERIFY2(logsInARow(log.messages(), logged), qPrintable(log.messages().join('\n')));
    QCOMPARE(wizard->reportRequired(), !yes);
}

void TestTestPages::pictureIsReduced_data()
{
    QTest::addColumn<QSize>("screen");
    QTest::addColumn<QSize>("shown");

    // Up to four times wider than high or higher than wide: scaled to 300
    // pixels wide, then to 200 high, so the last step decides the height.
    QTest::newRow("4:3") << QSize(800, 600) << QSize(267, 200);
    QTest::newRow("16:9") << QSize(1920, 1080) << QSize(355, 200);
    QTest::newRow("5:4") << QSize(1280, 1024) << QSize(250, 200);
    QTest::newRow("15:16") << QSize(960, 1024) << QSize(188, 200);
    QTest::newRow("4:1") << QSize(800, 200) << QSize(800, 200);
    QTest::newRow("1:4") << QSize(100, 400) << QSize(50, 200);
    // Stranger shapes are fitted into 300 x 200; no side shrinks to nothing.
    QTest::newRow("2000 x 100") << QSize(2000, 100) << QSize(300, 15);
    QTest::newRow("100 x 2000") << QSize(100, 2000) << QSize(10, 200);
    QTest::newRow("10 x 4000") << QSize(10, 4000) << QSize(1, 200);
    QTest::newRow("30000 x 1") << QSize(30000, 1) << QSize(300, 1);
    // Scaled to 300 wide first, it would pass through 300 x 300000 pixels.
    QTest::newRow("1 x 1000") << QSize(1, 1000) << QSize(1, 200);
}

void TestTestPages::pictureIsReduced()
{
    QFETCH(QSize, screen);
    QFETCH(QSize, shown);

    auto wizard = wizardAt(CheckWizard::TestScreendumpPage, driverScript("1", "2", screen));
    QVERIFY(wizard);
    QWizardPage *page = wizard->currentPage();
    QTRY_COMPARE_WITH_TIMEOUT(WizardDriver::panelOf(page), int(ResultPanel),
                              WizardDriver::RequestBoundMs);
    // The test platform's screen (800 x 600) is too small for the page, whose
    // picture then shows smaller; on a screen with room it has its full size.
    wizard->fitInto(QRect(0, 0, 1920, 1040));
    QCOMPARE(
        page->findChild<QLabel *>(QStringLiteral("labelPicture"))->pixmap(Qt::ReturnByValue).size(),
        shown);
}

// An upload that ends at once still gives the DSO its settle time before the
// question comes.
void TestTestPages::uploadQuestionWaitsForTheSettleTime()
{
    auto wizard = wizardAt(CheckWizard::TestSetupSendPage, driverScript("1", "2", {8, 8}));
    QVERIFY(wizard);
    QElapsedTimer entered;
    entered.start();
    VisaDevice *device = wizard->visaDevice();
    QWizardPage *page = wizard->currentPage();
    QTRY_VERIFY(!device->inProgress());
    // The page's clock started a moment before this one.
    if (entered.elapsed() > 4500)
        QSKIP("The upload took too long on this machine to tell.");
    QCOMPARE(WizardDriver::panelOf(page), int(BusyPanel));
    QVERIFY(!wizard->button(QWizard::NextButton)->isEnabled());
    QTRY_COMPARE_WITH_TIMEOUT(WizardDriver::panelOf(page), int(ResultPanel),
                              WizardDriver::RequestBoundMs);
}

void TestTestPages::requestTimeIsLogged_data()
{
    QTest::addColumn<int>("pageId");
    QTest::addColumn<QString>("channel1");
    QTest::addColumn<QString>("test");

    QTest::newRow("download") << int(CheckWizard::TestSetupPage) << "1"
                              << "Setup download";
    QTest::newRow("upload") << int(CheckWizard::TestSetupSendPage) << "1"
                            << "Setup upload";
    QTest::newRow("measurements") << int(CheckWizard::TestMeasPage) << "1"
                                  << "Measurements";
    QTest::newRow("measurements, channel 1 failed")
        << int(CheckWizard::TestMeasPage) << QString() << "Measurements";
    QTest::newRow("screenshot") << int(CheckWizard::TestScreendumpPage) << "1"
                                << "Screenshot";
}

// Each test page logs once how long its request took, failed or not.
void TestTestPages::requestTimeIsLogged()
{
    QFETCH(int, pageId);
    QFETCH(QString, channel1);
    QFETCH(QString, test);

    ReportLog log;
    auto wizard = wizardAt(pageId, driverScript(channel1, "2", {8, 8}));
    QVERIFY(wizard);
    const QString line = QStringLiteral("DEBUG: Test \"%1\" took ").arg(test);
    QTRY_COMPARE_WITH_TIMEOUT(log.matching(line).size(), 1, WizardDriver::RequestBoundMs);
    QVERIFY2(QRegularExpression(QStringLiteral("^DEBUG: Test \"%1\" took \\d+ ms$").arg(test))
                 .match(log.matching(line).constFirst())
                 .hasMatch(),
             qPrintable(log.matching(line).constFirst()));
    QTRY_VERIFY(WizardDriver::panelOf(wizard->currentPage()) != int(BusyPanel));
    QCOMPARE(log.matching(line).size(), 1);
}

QTEST_MAIN(TestTestPages)
#include "tst_testpages.moc"
