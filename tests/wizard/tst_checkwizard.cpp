// The wizard frame on a machine without VISA: window, pages, the page graph's
// decisions and the VISA page's failure state. The test runs with a library
// path that holds no VISA library.

#include "tests/wizard/wizarddriver.h"
#include "wizard/checkwizard.h"

#include <QAbstractButton>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTimer>
#include <QtTest>

// The radio button the user clicked on a page before Next.
enum class Answer { None, Yes, No };
// Registers Answer with QVariant, which QtTest needs to hold the enum in a test table; without it
// addColumn<Answer>() and QFETCH(Answer, ...) would not compile.
Q_DECLARE_METATYPE(Answer)

namespace {

// Collects the debug messages logged while it lives.
class DebugCapture
{
public:
    // Starts with an empty list, because s_lines is shared by all captures and would still hold
    // the lines of the one before. For the same reason only one capture may live at a time.
    DebugCapture()
    {
        s_lines.clear();
        m_previous = qInstallMessageHandler(&DebugCapture::handler);
    }
    // Gives messages back to the handler that was active before. Since this is a destructor, it
    // also happens when a failed QCOMPARE returns early from the test.
    ~DebugCapture() { qInstallMessageHandler(m_previous); }
    QStringList lines() const { return s_lines; }

private:
    // Keeps debug messages only. Other types are neither stored nor passed on to the previous
    // handler, so warnings logged during a capture do not appear in the test output.
    static void handler(QtMsgType type, const QMessageLogContext &, const QString &message)
    {
        if (type == QtDebugMsg)
            s_lines << message;
    }
    // Static because a Qt message handler is a plain function pointer and gets no object through
    // which it could reach a member.
    static inline QStringList s_lines;
    QtMessageHandler m_previous = nullptr;
};

// Clicks the button as a user would, so the page's own signal connections run. None leaves the
// page alone, which lets rows for pages without radio buttons use the same call; with Yes or No
// the button must exist, as the result of findChild() is not checked.
void answer(QWizardPage *page, Answer which)
{
    const char *name = which == Answer::Yes ? "radioButtonYes" : "radioButtonNo";
    if (which != Answer::None)
        page->findChild<QRadioButton *>(QLatin1String(name))->click();
}

}  // namespace

// QtTest runs the private slots in the order of declaration. A slot X with a partner X_data runs
// once for each row that X_data adds. Each test builds its own CheckWizard, so no record, answer
// or report flag carries over from one row or test to the next.
class TestCheckWizard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void window();
    void pages_data();
    void pages();
    void firstPageNamesToolAndVersion();
    void pageGraph_data();
    void pageGraph();
    void verdictLog_data();
    void verdictLog();
    void commentBoxOnlyWithNo_data();
    void commentBoxOnlyWithNo();
    void testFileGroupOnlyWithYes();
    void chooseDsoKeepsTheSelectedRecord();
    void visaMissingBlocksTheWizard();
    void cancelEndsWithZero();
};

// QtTest calls this once before the first test, so the setting is in place before any wizard
// exists. It matters to visaMissingBlocksTheWizard, which really walks through the update page.
void TestCheckWizard::initTestCase()
{
    WizardDriver::keepUpdateCheckLocal();
}

void TestCheckWizard::window()
{
    CheckWizard wizard;
    QCOMPARE(wizard.windowTitle(), QStringLiteral("Tarvik"));
    // Depending on its version, Qt adds a "?" button to the title bar of dialogs by default; the
    // wizard must not have it.
    QVERIFY(!wizard.windowFlags().testFlag(Qt::WindowContextHelpButtonHint));
    QVERIFY(wizard.testOption(QWizard::CancelButtonOnLeft));
    QVERIFY(wizard.testOption(QWizard::NoCancelButtonOnLastPage));
    QCOMPARE(wizard.startId(), 0);

    // No Back button anywhere: the layout has no place for it.
    wizard.show();
    // Meaningful only after show(): before that every button reports itself as not visible, so
    // this check would pass for the wrong reason and the next two would fail.
    QVERIFY(!wizard.button(QWizard::BackButton)->isVisible());
    QVERIFY(wizard.button(QWizard::NextButton)->isVisible());
    QVERIFY(wizard.button(QWizard::CancelButton)->isVisible());
    // Next stands left of Cancel although CancelButtonOnLeft is set: once a wizard has an explicit
    // button layout, QWizard takes the order from that layout and not from the option.
    QVERIFY(wizard.button(QWizard::NextButton)->x() < wizard.button(QWizard::CancelButton)->x());
}

// The ids are plain numbers instead of CheckWizard's constants, so renumbering the pages makes
// rows fail here. A new page needs a row of its own and a new count in pages().
void TestCheckWizard::pages_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("className");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("subTitle");
    QTest::addColumn<bool>("finalPage");

    // A null QString compares equal to an empty one, so this matches a page whose subtitle was not
    // set as well as one set to empty text.
    const QString none;
    QTest::newRow("0") << 0 << "PageIntro"
                       << "HALVERN Tarvik tool 1.14"
                       << "Check your DSO compatibility with HALVERN softwares" << false;
    QTest::newRow("1") << 1 << "PageVisa"
                       << "Checking VISA" << none << false;
    QTest::newRow("2") << 2 << "PageChooseDso"
                       << "Choose a detected DSO"
                       << "Try to choose a DSO to continue" << false;
    QTest::newRow("3") << 3 << "PageConfFile"
                       << "DSO Test file" << none << false;
    QTest::newRow("4") << 4 << "PageFinishSend"
                       << "Check finished" << none << true;
    QTest::newRow("5") << 5 << "PageFinish"
                       << "Check finished"
                       << "All tests passed" << true;
    QTest::newRow("6") << 6 << "PageTestSetup"
                       << "Test DSO setup loading" << none << false;
    QTest::newRow("7") << 7 << "PageTestSetupSend"
                       << "Test DSO setup sending" << none << false;
    QTest::newRow("8") << 8 << "PageTestMeas"
                       << "Test DSO measurements" << none << false;
    QTest::newRow("9") << 9 << "PageTestScreendump"
                       << "Test DSO screenshot" << none << false;
    QTest::newRow("10") << 10 << "PageUpdate"
                        << "Checking tool version"
                        << "This check tool must be up to date" << false;
}

void TestCheckWizard::pages()
{
    QFETCH(int, id);
    QFETCH(QString, className);
    QFETCH(QString, title);
    QFETCH(QString, subTitle);
    QFETCH(bool, finalPage);

    CheckWizard wizard;
    // Catches a page that was added to the wizard without a row in the table, which the checks by
    // id could not notice.
    QCOMPARE(wizard.pageIds().size(), 11);
    QWizardPage *page = wizard.page(id);
    QVERIFY(page);
    // The meta object knows the real class name only if the page class has Q_OBJECT; otherwise it
    // would report the base class.
    QCOMPARE(QString::fromLatin1(page->metaObject()->className()), className);
    QVERIFY(wizard.isAncestorOf(page));
    QCOMPARE(page->title(), title);
    QCOMPARE(page->subTitle(), subTitle);
    // QWizardPage counts a page as final if it was marked so or if its nextId() is -1. Only the
    // two "Check finished" pages, 4 and 5, may qualify.
    QCOMPARE(page->isFinalPage(), finalPage);
}

// The version in this title also stands in row "0" of pages_data(), so both places change
// together.
void TestCheckWizard::firstPageNamesToolAndVersion()
{
    CheckWizard wizard;
    wizard.show();
    QCOMPARE(wizard.currentId(), 0);
    QCOMPARE(wizard.currentPage()->title(), QStringLiteral("HALVERN Tarvik tool 1.14"));
    QVERIFY(wizard.button(QWizard::NextButton)->isEnabled());
}

// One row per decision of the page graph: the state the page finds (record
// type, file field, panel shown by its request, the user's answer, the report
// flag), whether Next is enabled, and where Next leads with which report flag.
void TestCheckWizard::pageGraph_data()
{
    QTest::addColumn<int>("id");
    // An invalid QVariant means that the record has no "type" key at all, which is a different
    // case from type 0.
    QTest::addColumn<QVariant>("type");
    QTest::addColumn<QString>("file");
    // Index to set in the page's stacked widget; -1 leaves the page as it is built, as needed for
    // pages that have no such widget.
    QTest::addColumn<int>("panel");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<bool>("reportBefore");
    QTest::addColumn<bool>("complete");
    // What nextId() returns even when the page is incomplete. In those rows the user cannot get
    // there, as Next is disabled.
    QTest::addColumn<int>("next");
    QTest::addColumn<bool>("reportAfter");

    const QVariant noType;
    const QString noFile;
    const QString file = QStringLiteral("/tmp/dso.test");
    // Panels of the pages that send a request to the DSO, 6 to 9. The two VISA rows use bare
    // numbers since there the panels mean something else: 0 is found, 1 is missing.
    const int busy = 0, result = 1, failure = 2;
    const Answer none = Answer::None, yes = Answer::Yes, no = Answer::No;
    // clang-format off
    QTest::newRow("intro -> update")            << 0 << noType << noFile << -1 << none << false << true << 10 << false;
    QTest::newRow("visa found -> choose")       << 1 << noType << noFile << 0 << none << false << true << 2 << false;
    QTest::newRow("visa missing")               << 1 << noType << noFile << 1 << none << false << false << 2 << false;
    QTest::newRow("choose, nothing selected")   << 2 << noType << noFile << -1 << none << false << false << 3 << false;
    QTest::newRow("type 0, no file -> report")  << 3 << QVariant(0) << noFile << -1 << none << false << true << 4 << false;
    // A record without a type is treated like type 0: with no file given there is nothing to test
    // with, and the check goes straight to the report page.
    QTest::newRow("no type, no file -> report") << 3 << noType << noFile << -1 << none << false << true << 4 << false;
    QTest::newRow("type 0, file -> tests")      << 3 << QVariant(0) << file << -1 << none << false << true << 6 << false;
    // The file field alone decides here: a file that was entered leads to the tests even if the
    // answer is No.
    QTest::newRow("type 0, file, No -> tests")  << 3 << QVariant(0) << file << -1 << no << false << true << 6 << false;
    QTest::newRow("type 1, no file -> tests")   << 3 << QVariant(1) << noFile << -1 << none << false << true << 6 << false;
    QTest::newRow("type 4, no file -> tests")   << 3 << QVariant(4) << noFile << -1 << none << false << true << 6 << false;
    // The type may also arrive as a string; "3" must count as the number 3 and not as a missing
    // type.
    QTest::newRow("type '3', no file -> tests") << 3 << QVariant("3") << noFile << -1 << none << false << true << 6 << false;
    // Yes promises a file, so Next stays disabled until the field is filled. The report flag is
    // expected in both Yes rows, with or without the file.
    QTest::newRow("Yes, no file: incomplete")   << 3 << QVariant(1) << noFile << -1 << yes << false << false << 6 << true;
    QTest::newRow("Yes with file: complete")    << 3 << QVariant(1) << file << -1 << yes << false << true << 6 << true;
    QTest::newRow("setup busy")                 << 6 << noType << noFile << busy << none << false << false << 8 << false;
    QTest::newRow("setup read -> upload")       << 6 << noType << noFile << result << none << false << true << 7 << false;
    // Without a setup that was read there is nothing to send back, so the upload page 7 is skipped
    // and the failure is remembered in the report flag.
    QTest::newRow("setup failed -> meas")       << 6 << noType << noFile << failure << none << false << true << 8 << true;
    QTest::newRow("upload unanswered")          << 7 << noType << noFile << result << none << false << false << 8 << false;
    QTest::newRow("upload Yes")                 << 7 << noType << noFile << result << yes << false << true << 8 << false;
    QTest::newRow("upload No")                  << 7 << noType << noFile << result << no << false << true << 8 << true;
    QTest::newRow("meas busy")                  << 8 << noType << noFile << busy << none << false << false << 9 << false;
    QTest::newRow("meas unanswered")            << 8 << noType << noFile << result << none << false << false << 9 << false;
    QTest::newRow("meas Yes")                   << 8 << noType << noFile << result << yes << false << true << 9 << false;
    QTest::newRow("meas No")                    << 8 << noType << noFile << result << no << false << true << 9 << true;
    QTest::newRow("meas failed")                << 8 << noType << noFile << failure << none << false << true << 9 << true;
    QTest::newRow("screen busy")                << 9 << noType << noFile << busy << none << false << false << 5 << false;
    QTest::newRow("screen Yes -> success")      << 9 << noType << noFile << result << yes << false << true << 5 << false;
    // The same answer as in the row above, but an earlier page already asked for a report. A later
    // Yes must not clear the flag, so the path ends on page 4 instead of 5.
    QTest::newRow("screen Yes, report -> 4")    << 9 << noType << noFile << result << yes << true << true << 4 << true;
    QTest::newRow("screen No -> report")        << 9 << noType << noFile << result << no << false << true << 4 << true;
    QTest::newRow("screen failed -> report")    << 9 << noType << noFile << failure << none << false << true << 4 << true;
    QTest::newRow("success page is final")      << 5 << noType << noFile << -1 << none << false << true << -1 << false;
    QTest::newRow("report page is final")       << 4 << noType << noFile << -1 << none << true << true << -1 << true;
    // clang-format on
}

// Puts one page into the state of the row by hand. The wizard is never shown, so QWizard enters no
// page and initializePage() does not run; panel, file and answer are therefore exactly what the
// row says.
void TestCheckWizard::pageGraph()
{
    QFETCH(int, id);
    QFETCH(QVariant, type);
    QFETCH(QString, file);
    QFETCH(int, panel);
    // This variable hides the helper function of the same name, which is why the call below is
    // written ::answer.
    QFETCH(Answer, answer);
    QFETCH(bool, reportBefore);
    QFETCH(bool, complete);
    QFETCH(int, next);
    QFETCH(bool, reportAfter);

    CheckWizard wizard;
    QVariantHash record{{QStringLiteral("manufacturer"), QStringLiteral("ACME")}};
    if (type.isValid())
        record.insert(QStringLiteral("type"), type);
    wizard.setDsoConfig(record);
    if (reportBefore)
        wizard.setReportRequired(true);

    QWizardPage *page = wizard.page(id);
    // findChild() searches by object name and returns null on pages without a file field, for
    // which the file column has no effect.
    if (auto *fileField = page->findChild<QLineEdit *>(QStringLiteral("lineEdit")))
        fileField->setText(file);
    if (panel >= 0)
        page->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"))->setCurrentIndex(panel);
    ::answer(page, answer);

    // The order follows a click on Next: QWizard enables the button by isComplete(), then calls
    // validatePage() and only then asks nextId(). In "screen No -> report" the flag starts unset,
    // yet page 4 is expected, so the verdict must be recorded by the time nextId() is asked.
    QCOMPARE(page->isComplete(), complete);
    // True for incomplete rows too: a page holds the user back through isComplete(), not by
    // refusing validation.
    QVERIFY(page->validatePage());
    QCOMPARE(page->nextId(), next);
    QCOMPARE(wizard.reportRequired(), reportAfter);
}

void TestCheckWizard::verdictLog_data()
{
    QTest::addColumn<int>("id");
    QTest::addColumn<int>("panel");
    QTest::addColumn<Answer>("answer");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QStringList>("lines");

    const QString twoLines = QStringLiteral("knob \"A\" moved\nsecond line");
    // qDebug() prints a QString in quotes and escapes the quotes and line breaks inside it, so a
    // comment of two lines still makes one log line.
    const QString quoted = QStringLiteral("\"knob \\\"A\\\" moved\\nsecond line\"");
    // clang-format off
    QTest::newRow("upload Yes") << 7 << 1 << Answer::Yes << twoLines
                                << QStringList{"Setup send/received correctly"};
    // A No gives three messages: the verdict, the heading and the comment. The Yes row above has
    // the same text in the box but must log the verdict alone.
    QTest::newRow("upload No") << 7 << 1 << Answer::No << twoLines
                               << QStringList{"Sending back setup to DSO failed.", "Comments:", quoted};
    QTest::newRow("meas Yes") << 8 << 1 << Answer::Yes << QString()
                              << QStringList{"DSO measurement, OK"};
    QTest::newRow("meas No, empty comment") << 8 << 1 << Answer::No << QString()
                                            << QStringList{"Doing measurements from DSO failed.", "Comments:", "\"\""};
    // After a failed request there is no answer to log, so leaving the page must add no line.
    QTest::newRow("meas failed") << 8 << 2 << Answer::None << QString() << QStringList{};
    QTest::newRow("screen Yes") << 9 << 1 << Answer::Yes << QString()
                                << QStringList{"DSO Screenshot, OK"};
    QTest::newRow("screen No") << 9 << 1 << Answer::No << QStringLiteral("black")
                               << QStringList{"Screenshot from DSO failed.", "Comments:", "\"black\""};
    QTest::newRow("screen failed") << 9 << 2 << Answer::None << QString() << QStringList{};
    QTest::newRow("setup failed") << 6 << 2 << Answer::None << QString() << QStringList{};
    // clang-format on
}

void TestCheckWizard::verdictLog()
{
    QFETCH(int, id);
    QFETCH(int, panel);
    QFETCH(Answer, answer);
    QFETCH(QString, comment);
    QFETCH(QStringList, lines);

    CheckWizard wizard;
    QWizardPage *page = wizard.page(id);
    page->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"))->setCurrentIndex(panel);
    ::answer(page, answer);
    // Filled by code, which works even while the box is disabled; so the Yes rows can show that a
    // comment left in it is not logged.
    if (auto *commentBox = page->findChild<QPlainTextEdit *>(QStringLiteral("plainTextEdit")))
        commentBox->setPlainText(comment);

    // Created only after the page is prepared, so messages caused by the clicks or the panel
    // change are not counted. The comparison is exact: an extra debug line from validatePage() or
    // a different order fails the row.
    DebugCapture capture;
    QVERIFY(page->validatePage());
    QCOMPARE(capture.lines(), lines);
}

void TestCheckWizard::commentBoxOnlyWithNo_data()
{
    QTest::addColumn<int>("id");
    QTest::newRow("upload") << 7;
    QTest::newRow("meas") << 8;
    QTest::newRow("screen") << 9;
}

void TestCheckWizard::commentBoxOnlyWithNo()
{
    QFETCH(int, id);

    CheckWizard wizard;
    QWizardPage *page = wizard.page(id);
    auto *commentBox = page->findChild<QPlainTextEdit *>(QStringLiteral("plainTextEdit"));
    // Must exist before the first click, or the signals sent by that click would be missed.
    QSignalSpy completeChanged(page, &QWizardPage::completeChanged);

    QVERIFY(!commentBox->isEnabled());
    answer(page, Answer::No);
    QVERIFY(commentBox->isEnabled());
    commentBox->setPlainText(QStringLiteral("kept"));
    answer(page, Answer::Yes);
    QVERIFY(!commentBox->isEnabled());
    // Switching to Yes only disables the box; the text survives in case the user goes back to No.
    QCOMPARE(commentBox->toPlainText(), QStringLiteral("kept"));
    // At least one signal for each of the two clicks. It is a lower bound because a click changes
    // two radio buttons, the one checked and the one released, and a page may signal for both.
    QVERIFY(completeChanged.count() >= 2);
}

void TestCheckWizard::testFileGroupOnlyWithYes()
{
    CheckWizard wizard;
    QWizardPage *page = wizard.page(CheckWizard::ConfFilePage);
    auto *group = page->findChild<QWidget *>(QStringLiteral("groupBox"));
    // This page starts with No checked, unlike the upload and measurement pages, which are
    // incomplete until the user answers.
    QVERIFY(page->findChild<QRadioButton *>(QStringLiteral("radioButtonNo"))->isChecked());
    QVERIFY(!group->isEnabled());
    answer(page, Answer::Yes);
    QVERIFY(group->isEnabled());
    answer(page, Answer::No);
    QVERIFY(!group->isEnabled());
}

// Completeness follows the current selection, while the wizard's record follows the last real one.
// The slot is called by name, so invokeMethod() returns false, and the test fails, if its name or
// its QVariantHash argument changes.
void TestCheckWizard::chooseDsoKeepsTheSelectedRecord()
{
    CheckWizard wizard;
    QWizardPage *page = wizard.page(CheckWizard::ChooseDsoPage);
    const QVariantHash record{{QStringLiteral("type"), 1},
                              {QStringLiteral("model"), QStringLiteral("X1")}};

    // The discovery widget reports the current entry through this slot.
    QVERIFY(QMetaObject::invokeMethod(page, "currentDsoSelected", Q_ARG(QVariantHash, record)));
    QVERIFY(page->isComplete());
    QCOMPARE(wizard.dsoConfig(), record);

    // A new search clears the selection; the stored record stays.
    QVERIFY(
        QMetaObject::invokeMethod(page, "currentDsoSelected", Q_ARG(QVariantHash, QVariantHash())));
    QVERIFY(!page->isComplete());
    QCOMPARE(wizard.dsoConfig(), record);
}

void TestCheckWizard::visaMissingBlocksTheWizard()
{
    CheckWizard wizard;
    wizard.show();
    QVERIFY(WizardDriver::next(wizard, CheckWizard::UpdatePage));
    QVERIFY(WizardDriver::next(wizard, CheckWizard::VisaPage));

    QWizardPage *page = wizard.currentPage();
    // Panel 1 is the one for missing VISA; the next check confirms by object name that this index
    // still belongs to the same panel.
    QCOMPARE(WizardDriver::panelOf(page), 1);
    QVERIFY(page->findChild<QStackedWidget *>()->currentWidget()->objectName() == "page_2");
    QVERIFY(!page->isComplete());
    QVERIFY(!wizard.button(QWizard::NextButton)->isEnabled());
    QVERIFY(wizard.button(QWizard::CancelButton)->isEnabled());

    // Queued before exec(), which blocks until the wizard closes: the click is delivered by the
    // event loop that exec() starts. Without it the test would hang.
    QTimer::singleShot(0, wizard.button(QWizard::CancelButton), &QAbstractButton::click);
    // 0 is QDialog::Rejected, the result of Cancel.
    QCOMPARE(wizard.exec(), 0);
}

// Cancels from the first page, without show() or any step before; exec() itself shows the wizard.
void TestCheckWizard::cancelEndsWithZero()
{
    CheckWizard wizard;
    QTimer::singleShot(0, &wizard, [&wizard] { wizard.button(QWizard::CancelButton)->click(); });
    QCOMPARE(wizard.exec(), 0);
}

// Creates the application object and runs the slots. The moc file has to be included after it
// because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestCheckWizard)
#include "tst_checkwizard.moc"
