/*
 * Drives the wizard as a user would, by clicking its buttons, and checks what the update page
 * shows while it checks for an update, downloads it and starts the installer. Each test sets up a
 * local server and a feed, opens a wizard on that feed and then polls the page with the event loop
 * running until the expected panel or message box appears. The hardware table, the updater and the
 * log are shared by the whole process, so the tests are not independent: the first one needs the
 * hardware still uncollected and lets the collection finish for those after it.
 */
#include "hwinfotesting.h"
#include "testupdateserver.h"

#include "app/checklogger.h"
#include "discovery/qanimationlabel.h"
#include "update/halvupdater.h"
#include "update/hwinfo.h"
#include "wizard/checkwizard.h"

#include <tarvikconfig.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCommandLinkButton>
#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QLabel>
#include <QMessageBox>
#include <QNetworkProxy>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTcpServer>
#include <QtTest>

namespace {

// Indexes of the page's stacked widget, so the values have to follow the order of its panels.
enum Panel { Checking = 0, UpToDate = 1, UpdateRequired = 2, Failed = 3 };

QString sha1Of(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex());
}

// Message boxes are looked for among the top-level windows, as the page hands out no pointer to
// them. A box that is closed but not yet deleted is still listed, hence the check for visibility.
QMessageBox *visibleMessageBox()
{
    for (QWidget *widget : QApplication::topLevelWidgets()) {
        auto *box = qobject_cast<QMessageBox *>(widget);
        if (box && box->isVisible())
            return box;
    }
    return nullptr;
}

// One wizard, moved by its Next button to the update page.
class UpdatePageRun
{
public:
    // The wizard member is already built when this body runs, so the feed address has to be in
    // place by the click, which opens the update page with its check under way. The page belongs
    // to the wizard and is valid as long as this object lives.
    explicit UpdatePageRun(const QString &feedUrl)
    {
        HalvUpdater::instance()->setFeedUrl(feedUrl);
        wizard.show();
        wizard.button(QWizard::NextButton)->click();
        page = wizard.page(CheckWizard::UpdatePage);
    }

    QAbstractButton *next() const { return wizard.button(QWizard::NextButton); }
    int panel() const
    {
        return page->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"))->currentIndex();
    }
    // Finds a widget by type and object name together. The result is nullptr if either differs, so
    // the names used in the tests must match those set in the page.
    template <typename T>
    T *child(const char *name) const
    {
        return page->findChild<T *>(QLatin1String(name));
    }

    CheckWizard wizard;
    QWizardPage *page = nullptr;
};

}  // namespace

// The update page driven through the wizard's buttons, against the reference
// server on loopback.
class TestPageUpdate : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Has to stay the first test: Qt Test runs the slots in the order of their declaration, and
    // this one needs the process-wide table before it is collected. It also opens the gate that
    // the later tests rely on.
    void pagesGoOnWhileHardwareIsCollected();
    void outcome_data();
    void outcome();
    void wrongDigestShowsErrorBoxAndButtonReturns();
    void installerStartedAndWizardClosed();
    void installerThatCannotStartIsNamed();

private:
    // Shared with the collector given to the first hardware table, whose worker waits at this gate
    // from its first class on.
    const std::shared_ptr<FakeHwCollector::Control> m_hwCollector =
        std::make_shared<FakeHwCollector::Control>();
};

void TestPageUpdate::initTestCase()
{
    // Created before anything is logged by the tests, which read messages back from it.
    CheckLogger::instance();
    // Requests to the loopback server must go out directly, even where the system has a proxy
    // configured.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    // The first wizard meets an information service that does not answer
    // until the test lets it.
    HwInfo::collectFirstInstanceWith(std::make_unique<FakeHwCollector>(0, m_hwCollector));
}

// The wizard opens, and the user reaches the update page, while the hardware
// information is still being collected; "Please wait..." shows until it is,
// and only then the check goes out, with the whole table.
void TestPageUpdate::pagesGoOnWhileHardwareIsCollected()
{
    TestUpdateServer server;
    // The test expects this version to count as up to date, so the url and the digest are mere
    // fillers.
    QVERIFY(server.writeFeed(QStringLiteral("1.14"), QStringLiteral("u"), QStringLiteral("a")));
    QVERIFY(server.start());
    HalvUpdater::instance()->setFeedUrl(server.url(QStringLiteral("/feed.xml")));

    QElapsedTimer shown;
    shown.start();
    // Built by hand instead of through UpdatePageRun, because the first page and the uncollected
    // table have to be checked before Next is clicked.
    CheckWizard wizard;
    wizard.show();
    QVERIFY(QTest::qWaitForWindowExposed(&wizard));
    qInfo() << "First page shown after" << shown.elapsed() << "ms, the hardware not collected";
    QCOMPARE(wizard.currentId(), int(CheckWizard::IntroPage));
    HwInfo *hwInfo = HwInfo::instance();
    // Holds because the collector answers no class before the gate opens; only the passing of the
    // deadline could end the collection earlier.
    QVERIFY(!hwInfo->isCollected());

    wizard.button(QWizard::NextButton)->click();
    QWizardPage *page = wizard.page(CheckWizard::UpdatePage);
    auto *panels = page->findChild<QStackedWidget *>(QStringLiteral("stackedWidget"));
    QCOMPARE(wizard.currentId(), int(CheckWizard::UpdatePage));
    QCOMPARE(panels->currentIndex(), int(Checking));
    QVERIFY(page->findChild<QAnimationLabel *>(QStringLiteral("label"))->isVisible());

    // Releases far more permits than there are classes, so one call lets the worker through all of
    // its remaining collect() calls.
    m_hwCollector->open();
    QTRY_COMPARE_WITH_TIMEOUT(panels->currentIndex(), int(UpToDate), 30000);
    QVERIFY(hwInfo->isCollected());
    const QList<QJsonObject> requests = server.requests();
    // Exactly one request in the whole record also means that none went out while the page was
    // still waiting for the hardware.
    QCOMPARE(requests.size(), 1);
    // Filled by the collector unless a very busy machine let the deadline
    // pass first; either way the request carries the table as it ended.
    QCOMPARE(requests.first().value("hwinfo").toObject(),
             QJsonObject::fromVariantMap(hwInfo->systemInfo()));
    const QString log = CheckLogger::instance()->logText();
    QVERIFY(log.contains(QStringLiteral("Machine ID: \"%1\"").arg(hwInfo->machineId())));
}

void TestPageUpdate::outcome_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<bool>("reachable");
    QTest::addColumn<int>("panel");
    QTest::addColumn<bool>("nextEnabled");
    // Only a required update blocks the way on. A check that failed leaves Next enabled, so a user
    // without a connection can still continue.
    QTest::newRow("up to date") << "1.14" << true << int(UpToDate) << true;
    QTest::newRow("update exists") << "1.15" << true << int(UpdateRequired) << false;
    QTest::newRow("unreachable") << QString() << false << int(Failed) << true;
}

void TestPageUpdate::outcome()
{
    QFETCH(QString, version);
    QFETCH(bool, reachable);
    QFETCH(int, panel);
    QFETCH(bool, nextEnabled);

    TestUpdateServer server;
    // No row downloads the installer, so its address and digest are never used. In the unreachable
    // row the feed is written too, but no server is started to deliver it.
    QVERIFY(
        server.writeFeed(version, QStringLiteral("http://127.0.0.1:9/i"), QStringLiteral("00")));
    QString feedUrl;
    if (reachable) {
        QVERIFY(server.start());
        feedUrl = server.url(QStringLiteral("/feed.xml"));
    } else {
        // Listening on port 0, the default, makes the system pick a free port. The socket closes
        // at the end of this block, so a connection to that port is refused at once instead of
        // running into a timeout.
        QTcpServer closed;
        QVERIFY(closed.listen(QHostAddress::LocalHost));
        feedUrl = QStringLiteral("http://127.0.0.1:%1/feed.xml").arg(closed.serverPort());
    }

    UpdatePageRun run(feedUrl);
    QCOMPARE(run.wizard.currentId(), int(CheckWizard::UpdatePage));
    // The answer can only arrive through the event loop, which has not run since the click, so the
    // page is still seen in its checking state.
    QCOMPARE(run.panel(), int(Checking));
    QVERIFY(run.child<QAnimationLabel>("label")->isVisible());
    QVERIFY(!run.next()->isEnabled());

    QTRY_COMPARE_WITH_TIMEOUT(run.panel(), panel, 20000);
    // Handles the events still pending after the panel has changed, before the state of the button
    // is read.
    QCoreApplication::processEvents();
    QCOMPARE(run.next()->isEnabled(), nextEnabled);
    // The wizard enables Next from isComplete(), but asks again only when the page reports a
    // change. Checking both finds a page that changed its answer without telling the wizard.
    QCOMPARE(run.page->isComplete(), nextEnabled);
    // The download is offered but has not begun, so the widgets for its progress must still be
    // hidden.
    if (panel == UpdateRequired) {
        QVERIFY(run.child<QCommandLinkButton>("buttonDownload")->isVisible());
        QVERIFY(!run.child<QProgressBar>("progressBar")->isVisible());
        QVERIFY(!run.child<QLabel>("labelProgress")->isVisible());
    }
    if (panel == Failed)
        QVERIFY(
            run.child<QLabel>("label_11")->text().contains(QLatin1String(TarvikConfig::MakerUrl)));
    if (nextEnabled) {
        run.next()->click();
        QCOMPARE(run.wizard.currentId(), int(CheckWizard::VisaPage));
    }
}

void TestPageUpdate::wrongDigestShowsErrorBoxAndButtonReturns()
{
    const QByteArray installer(200000, 'i');
    TestUpdateServer server;
    QVERIFY(server.writeFile(QStringLiteral("installer"), installer));
    // The feed below carries the right digest of the file on disk, so the mismatch this test needs
    // comes from the server's option.
    QVERIFY(server.start(
        {QStringLiteral("--wrong-digest"), QStringLiteral("--chunk-delay"), QStringLiteral("5")}));
    // Written after the start because the installer's url contains the port, which is not known
    // earlier.
    QVERIFY(server.writeFeed(QStringLiteral("1.15"), server.url(QStringLiteral("/installer")),
                             sha1Of(installer)));

    UpdatePageRun run(server.url(QStringLiteral("/feed.xml")));
    QTRY_COMPARE_WITH_TIMEOUT(run.panel(), int(UpdateRequired), 20000);
    auto *button = run.child<QCommandLinkButton>("buttonDownload");
    auto *progressText = run.child<QLabel>("labelProgress");
    button->click();
    // No events are handled between the click and these checks, so they see what the click itself
    // has set, before any progress is known.
    QVERIFY(!button->isVisible());
    QVERIFY(progressText->isVisible());
    QVERIFY(run.child<QProgressBar>("progressBar")->isVisible());
    QCOMPARE(progressText->text(), QStringLiteral("Downloading (N/A)"));

    QMessageBox *box = nullptr;
    // The assignment inside the condition keeps the box found by the last poll. The page has to
    // open the box without blocking: one run with exec() would hold up this loop until somebody
    // closed it.
    QTRY_VERIFY_WITH_TIMEOUT((box = visibleMessageBox()) != nullptr, 30000);
    QCOMPARE(box->text(), QStringLiteral("Software Update"));
    QCOMPARE(box->informativeText(),
             QStringLiteral("An error occured when downloading update file!"));
    QVERIFY(box->isModal());
    QVERIFY(!box->parent());
    QVERIFY(CheckLogger::instance()->logText().contains(QStringLiteral("Wrong SHA1!")));
    box->button(QMessageBox::Ok)->click();
    // The pointer to the box is not used after the click, as a closed box may already be deleted;
    // the windows are searched again instead.
    QTRY_VERIFY(!visibleMessageBox());

    // The page is back where it was before the click: the download can be tried again, and Next
    // stays disabled because the update is still required.
    QVERIFY(button->isVisible());
    QVERIFY(!progressText->isVisible());
    QCOMPARE(run.panel(), int(UpdateRequired));
    QVERIFY(!run.next()->isEnabled());
    QVERIFY(run.wizard.isVisible());
}

void TestPageUpdate::installerStartedAndWizardClosed()
{
#ifdef Q_OS_WIN
    QSKIP("The stand-in installer is a shell script");
#else
    QTemporaryDir markers;
    const QString marker = markers.filePath(QStringLiteral("installer-ran"));
    // A script that leaves a trace when it runs, which proves that the downloaded file was really
    // executed. The single quotes keep a marker path with spaces in one piece.
    const QByteArray installer = "#!/bin/sh\necho started > '" + marker.toUtf8() + "'\n";
    TestUpdateServer server;
    QVERIFY(server.writeFile(QStringLiteral("installer"), installer));
    QVERIFY(server.start());
    // The digest is given in upper case on purpose: the comparison with the computed one has to
    // ignore case.
    QVERIFY(server.writeFeed(QStringLiteral("1.15"), server.url(QStringLiteral("/installer")),
                             sha1Of(installer).toUpper()));

    UpdatePageRun run(server.url(QStringLiteral("/feed.xml")));
    QTRY_COMPARE_WITH_TIMEOUT(run.panel(), int(UpdateRequired), 20000);
    run.child<QCommandLinkButton>("buttonDownload")->click();
    // The wizard closes once the installer is started, but the script runs in its own time, so the
    // marker is waited for separately. Waiting also keeps the marker's folder from being removed
    // before the script has written there.
    QTRY_VERIFY_WITH_TIMEOUT(!run.wizard.isVisible(), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(marker), 20000);
    QFile ran(marker);
    QVERIFY(ran.open(QIODevice::ReadOnly));
    QCOMPARE(ran.readAll(), QByteArray("started\n"));
    QVERIFY(visibleMessageBox() == nullptr);
#endif
}

// Bytes with the right digest that no system can run: the user is told where
// the installer is and why it did not start, and the update stays required.
void TestPageUpdate::installerThatCannotStartIsNamed()
{
    // The digest in the feed matches these bytes, so the download passes its check and only the
    // start can fail.
    const QByteArray installer = "not a program\n";
    TestUpdateServer server;
    QVERIFY(server.writeFile(QStringLiteral("installer"), installer));
    QVERIFY(server.start());
    QVERIFY(server.writeFeed(QStringLiteral("1.15"), server.url(QStringLiteral("/installer")),
                             sha1Of(installer)));

    UpdatePageRun run(server.url(QStringLiteral("/feed.xml")));
    QTRY_COMPARE_WITH_TIMEOUT(run.panel(), int(UpdateRequired), 20000);
    auto *button = run.child<QCommandLinkButton>("buttonDownload");
    button->click();
    QMessageBox *box = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((box = visibleMessageBox()) != nullptr, 20000);
    QCOMPARE(box->text(), QStringLiteral("Software Update"));

    const QString text = box->informativeText();
    // The first group is the reason and the second the path. A dot does not match a line break, so
    // the reason has to fit on one line: "could not be started: Bad format", an empty line, then
    // "Please run /tmp/my setup yourself" gives "Bad format" and "/tmp/my setup", spaces included.
    const QRegularExpression named(
        QStringLiteral("could not be started: (.+)\n\nPlease run (.+) yourself"));
    const QRegularExpressionMatch match = named.match(text);
    QVERIFY2(match.hasMatch(), qPrintable(text));
    QVERIFY(!match.captured(1).trimmed().isEmpty());
    const QString path = match.captured(2);
    // A path that toNativeSeparators() leaves unchanged is already written in the form the user's
    // system expects.
    QVERIFY2(QDir::isAbsolutePath(path) && path == QDir::toNativeSeparators(path),
             qPrintable(path));
    // The message sends the user to this file, so it must still exist after the failed start, with
    // its bytes unchanged.
    QFile kept(QDir::fromNativeSeparators(path));
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), installer);
    kept.close();
    // The debug stream quotes the path, doubling Windows' backslashes.
    const QString quoted = QString(path).replace(QLatin1Char('\\'), QLatin1String("\\\\"));
    QVERIFY(CheckLogger::instance()->logText().contains(
        QStringLiteral("Failed to start the installer \"%1\"").arg(quoted)));

    box->button(QMessageBox::Ok)->click();
    QTRY_VERIFY(!visibleMessageBox());
    QVERIFY(run.wizard.isVisible());
    QVERIFY(button->isVisible());
    QCOMPARE(run.panel(), int(UpdateRequired));
    QVERIFY(!run.next()->isEnabled());
    // The file was kept for the user and lies outside the server's temporary folder handling, so
    // the test removes it itself.
    QVERIFY(kept.remove());
}

QTEST_MAIN(TestPageUpdate)
#include "tst_pageupdate.moc"
