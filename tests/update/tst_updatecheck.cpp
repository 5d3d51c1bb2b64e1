/*
 * Drives the HalvUpdater singleton through whole update checks against TestUpdateServer processes
 * on loopback, and compares three things: the signal that ends a check, the log text and the
 * requests the server recorded. Most tests go through check(), which turns the three result
 * signals into one Outcome. The updater, the logger and the network defaults are shared by the
 * whole process, so initTestCase() sets the product and version once and init() clears the
 * credentials before each test. A server needs its files written and start() called before its URL
 * is used.
 */
#include "hwinfotesting.h"
#include "testupdateserver.h"

#include "app/checklogger.h"
#include "update/halvupdater.h"
#include "update/hwinfo.h"

#include <tarvikconfig.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QtTest>

namespace {

// Distinctive on purpose: credentials() searches the whole log for it, and a common word could
// turn up there for other reasons.
const char Password[] = "Pa55-never-in-the-log";

// The first three stand for the updater's three result signals. NoOutcome covers a check that
// timed out and one that gave more than one signal, so a test expecting a real outcome fails in
// both cases.
enum Outcome { UpToDate, UpdateFound, CheckFailed, NoOutcome };

}  // namespace

// Lets the enum be a column type for addColumn() and QFETCH. The macro specializes a Qt template,
// so it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Outcome)

// The update check against the reference server on loopback.
class TestUpdateCheck : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void versionOrder_data();
    void versionOrder();
    void feed_data();
    void feed();
    void requestBody();
    void redirectFollowedAndPostedAgain();
    void redirectsBounded();
    void checkWhileChecking();
    void requestRecordedBeforeAnswer();
    void credentials_data();
    void credentials();
    void unreachable();
    void selfSignedHttpsRefused();
    void trustedHttpsNeverRedirectedToHttp();

private:
    // Runs one check against the feed URL and returns its single outcome.
    Outcome check(const QString &feedUrl, HalvUpdaterVersion *offered = nullptr,
                  const QVariantMap &extra = QVariantMap());
};

void TestUpdateCheck::initTestCase()
{
    CheckLogger::instance();
    // Keeps the loopback requests from being sent through a proxy set up on the machine.
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    HalvUpdater *updater = HalvUpdater::instance();
    // The feeds in these tests are matched against this product and measured against version 1.14,
    // so a change here shifts the expected outcomes of nearly all tests.
    updater->setProduct(QStringLiteral("TARVIK"), QString());
    updater->setCurrentVersion(QStringLiteral("1.14"));
    // Requests are compared with the table as it was sent.
    QVERIFY(waitUntilHardwareCollected());
}

void TestUpdateCheck::init()
{
    // The updater outlives each test, so credentials set by one row of credentials() would
    // otherwise still be there for the next test.
    HalvUpdater::instance()->setCredentials(QString(), QString());
}

// Starts a check and waits until one of the three result signals arrives. The caller's version
// object is written only when an update was found; otherwise it keeps its old value, which feed()
// relies on when it expects an empty version.
Outcome TestUpdateCheck::check(const QString &feedUrl, HalvUpdaterVersion *offered,
                               const QVariantMap &extra)
{
    HalvUpdater *updater = HalvUpdater::instance();
    // The spies are set up before the check starts, so a signal sent from within checkUpdate() is
    // counted too.
    QSignalSpy upToDate(updater, &HalvUpdater::upToDate);
    QSignalSpy found(updater, &HalvUpdater::updateFound);
    QSignalSpy failed(updater, &HalvUpdater::checkFailed);
    updater->setFeedUrl(feedUrl);
    updater->checkUpdate(extra);
    const auto outcomes = [&]() { return upToDate.count() + found.count() + failed.count(); };
    if (!QTest::qWaitFor([&]() { return outcomes() > 0; }, 20000))
        return NoOutcome;
    // Gives a second, wrongly sent signal the chance to arrive, so that the count below can catch
    // it.
    QCoreApplication::processEvents();
    if (outcomes() != 1)
        return NoOutcome;
    if (found.count() && offered)
        *offered = found.first().first().value<HalvUpdaterVersion>();
    // Exactly one count is 1 here, so if neither of the first two is set, the check failed.
    return upToDate.count() ? UpToDate : (found.count() ? UpdateFound : CheckFailed);
}

// The order column is the result of comparing the row's version with 1.14. It is compared for
// equality, so compare() has to return exactly -1, 0 or 1 and not just a number of the right sign.
void TestUpdateCheck::versionOrder_data()
{
    QTest::addColumn<QString>("version");
    QTest::addColumn<int>("order");
    QTest::newRow("equal") << "1.14" << 0;
    QTest::newRow("next minor") << "1.15" << 1;
    // Parts count as numbers: 9 is less than 14, although as text "9" would sort after "14".
    QTest::newRow("nine is lower than fourteen") << "1.9" << -1;
    QTest::newRow("more parts") << "1.14.1" << 1;
    QTest::newRow("text part") << "1.14b" << 1;
    QTest::newRow("dash part") << "1.14-2" << 1;
    QTest::newRow("dash one") << "1.14-1" << 1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("fewer parts") << "1" << -1;
    // If the empty middle part were dropped, 1 and 14 would remain and the result would be 0, not
    // -1.
    QTest::newRow("empty part kept") << "1..14" << -1;
}

void TestUpdateCheck::versionOrder()
{
    QFETCH(QString, version);
    QFETCH(int, order);
    QCOMPARE(HalvUpdaterVersion::compare(version, QStringLiteral("1.14")), order);
    // Swapping the arguments must flip the sign: 1.15 against 1.14 gives 1, and 1.14 against 1.15
    // gives -1.
    QCOMPARE(HalvUpdaterVersion::compare(QStringLiteral("1.14"), version), -order);
}

// Each row gives a feed, the outcome, the version offered and the end of the log. A feed that can
// be read but has nothing for this product counts as up to date, and the log line is what tells
// that case from a version that is not newer.
void TestUpdateCheck::feed_data()
{
    QTest::addColumn<QByteArray>("feed");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("lastLogLine");

    // Builds a feed with a single entry. The default attributes are those of the product set in
    // initTestCase(); rows that must not match pass their own.
    const auto entry = [](const char *version,
                          const char *product = "apptype=\"TARVIK\" hwtype=\"\"") {
        return QByteArray("<halv><product ") + product + "><version_info version=\"" + version +
               "\" url=\"http://127.0.0.1/i\" sha1=\"ab\"/></product></halv>";
    };
    const QString current = QStringLiteral("Already up to date");
    // The doubled spaces and the quotes are part of the logged text and must stay as they are,
    // since feed() compares the end of the log character by character.
    const QString none =
        QStringLiteral("No update found for product  \"TARVIK\"  and hardware  \"\"");
    const QString failed = QStringLiteral("Failed to parse xml file");
    QTest::newRow("same version") << entry("1.14") << UpToDate << QString() << current;
    QTest::newRow("newer") << entry("1.15") << UpdateFound << "1.15"
                           << "Update found:  \"1.15\"";
    QTest::newRow("older by number") << entry("1.9") << UpToDate << QString() << current;
    QTest::newRow("more parts") << entry("1.14.1") << UpdateFound << "1.14.1"
                                << "Update found:  \"1.14.1\"";
    QTest::newRow("text part") << entry("1.14b") << UpdateFound << "1.14b"
                               << "Update found:  \"1.14b\"";
    QTest::newRow("dash part") << entry("1.14-2") << UpdateFound << "1.14-2"
                               << "Update found:  \"1.14-2\"";
    QTest::newRow("empty version") << entry("") << UpToDate << QString() << current;
    // The first entry wins, even though the second one has the higher version; the updater does
    // not look for the maximum.
    QTest::newRow("first of two entries")
        << QByteArray(
               "<halv><product apptype=\"TARVIK\" hwtype=\"\">"
               "<version_info version=\"1.15\" url=\"u1\" sha1=\"a\"/>"
               "<version_info version=\"1.16\" url=\"u2\" sha1=\"b\"/></product></halv>")
        << UpdateFound << "1.15"
        << "Update found:  \"1.15\"";
    // The product matches in both attributes, but it sits under a root other than halv and is
    // therefore passed over without an error.
    QTest::newRow("product outside the root")
        << QByteArray(
               "<feed><product apptype=\"TARVIK\" hwtype=\"\">"
               "<version_info version=\"1.15\" url=\"u\" sha1=\"a\"/></product></feed>")
        << UpToDate << QString() << none;
    QTest::newRow("other hardware type")
        << entry("1.15", "apptype=\"TARVIK\" hwtype=\"X1\"") << UpToDate << QString() << none;
    // Product names are compared with regard to case.
    QTest::newRow("other product case")
        << entry("1.15", "apptype=\"tarvik\" hwtype=\"\"") << UpToDate << QString() << none;
    // The end tag does not match the open product element, which is a real syntax error and fails
    // the check.
    QTest::newRow("malformed") << QByteArray(
                                      "<halv><product apptype=\"TARVIK\" hwtype=\"\"></halv>")
                               << CheckFailed << QString() << failed;
    QTest::newRow("no entry") << QByteArray("<halv></halv>") << UpToDate << QString() << none;
    // Input that merely stops early is treated differently from the mismatched tag above: it
    // counts as a feed without a matching entry, not as a failure.
    QTest::newRow("truncated") << QByteArray("<halv><product apptype=") << UpToDate << QString()
                               << none;
}

void TestUpdateCheck::feed()
{
    QFETCH(QByteArray, feed);
    QFETCH(Outcome, outcome);
    QFETCH(QString, version);
    QFETCH(QString, lastLogLine);

    TestUpdateServer server;
    QVERIFY(server.writeFile(QStringLiteral("feed.xml"), feed));
    QVERIFY(server.start());
    HalvUpdaterVersion offered;
    QCOMPARE(check(server.url(QStringLiteral("/feed.xml")), &offered), outcome);
    // For rows without an update this compares the untouched, default-built version with an empty
    // string.
    QCOMPARE(offered.version, version);
    // Looks at the end of the log and not just anywhere in it, because lines from earlier rows may
    // hold the same text.
    QVERIFY(CheckLogger::instance()->logText().endsWith(lastLogLine));
}

// Runs two checks on one server, the second with an extra value, and then inspects what the server
// recorded for both. The common fields must be the same in the two requests, and only the extra
// part may differ.
void TestUpdateCheck::requestBody()
{
    TestUpdateServer server;
    QVERIFY(server.writeFeed(QStringLiteral("1.14"), QStringLiteral("u"), QStringLiteral("a")));
    QVERIFY(server.start());
    QCOMPARE(check(server.url(QStringLiteral("/feed.xml"))), UpToDate);
    QCOMPARE(check(server.url(QStringLiteral("/feed.xml")), nullptr,
                   QVariantMap{{QStringLiteral("origin"), QStringLiteral("test")}}),
             UpToDate);

    const QList<QJsonObject> requests = server.requests();
    QCOMPARE(requests.size(), 2);
    const HwInfo *hwInfo = HwInfo::instance();
    for (const QJsonObject &request : requests) {
        QCOMPARE(request.value("method").toString(), QStringLiteral("POST"));
        QCOMPARE(request.value("contentType").toString(), QStringLiteral("application/json"));
        QCOMPARE(request.value("problems").toArray(), QJsonArray());
        const QJsonObject body = request.value("body").toObject();
        QCOMPARE(body.value("currentVersion").toString(), QStringLiteral("1.14"));
        QCOMPARE(body.value("productName").toString(), QStringLiteral("TARVIK"));
        QCOMPARE(body.value("productHwtype").toString(), QString());
        QCOMPARE(body.value("machineId").toString(), hwInfo->machineId());
        // The server's copy is compared with the table as it is now, so this holds only if the
        // table has not changed since sending; initTestCase() waits for the collection to end for
        // that reason.
        QCOMPARE(request.value("hwinfo").toObject(),
                 QJsonObject::fromVariantMap(hwInfo->systemInfo()));
    }
    // Extra values belong to the one call they were passed to: the first request has an empty
    // object, the second just the origin.
    QCOMPARE(requests.at(0).value("extra").toObject(), QJsonObject());
    QCOMPARE(requests.at(1).value("extra").toObject(),
             QJsonObject({{QStringLiteral("origin"), QStringLiteral("test")}}));
}

// Many HTTP clients turn a POST into a GET when they follow a 302. Here the second request has to
// be a POST with the same content, or the new address would not receive the hardware table and the
// extra values.
void TestUpdateCheck::redirectFollowedAndPostedAgain()
{
    TestUpdateServer server;
    QVERIFY(server.writeFile(QStringLiteral("moved/feed.xml"),
                             "<halv><product apptype=\"TARVIK\" hwtype=\"\"><version_info "
                             "version=\"1.15\" url=\"u\" sha1=\"a\"/></product></halv>"));
    // Relative, so it resolves against the address that answered.
    QVERIFY(
        server.start({QStringLiteral("--redirect"), QStringLiteral("/feed.xml=moved/feed.xml")}));
    HalvUpdaterVersion offered;
    QCOMPARE(check(server.url(QStringLiteral("/feed.xml")), &offered), UpdateFound);
    QCOMPARE(offered.version, QStringLiteral("1.15"));

    const QList<QJsonObject> requests = server.requests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(0).value("status").toInt(), 302);
    QCOMPARE(requests.at(1).value("path").toString(), QStringLiteral("/moved/feed.xml"));
    // Checked against the first request and not against fixed values, so this test need not know
    // what a correct request looks like; requestBody() covers that.
    for (const char *key : {"method", "hwinfo", "extra", "problems"})
        QCOMPARE(requests.at(1).value(key), requests.at(0).value(key));
    QCOMPARE(requests.at(1).value("body").toObject().value("machineId"),
             requests.at(0).value("body").toObject().value("machineId"));
    QVERIFY(
        CheckLogger::instance()->logText().contains(QStringLiteral("Handle http document moved")));
}

// The address redirects to itself, so without a limit the check would never end.
void TestUpdateCheck::redirectsBounded()
{
    TestUpdateServer server;
    QVERIFY(server.start({QStringLiteral("--redirect"), QStringLiteral("/feed.xml=/feed.xml")}));
    QCOMPARE(check(server.url(QStringLiteral("/feed.xml"))), CheckFailed);
    // The first request is no redirect, hence the 1. The answer to the last permitted request is
    // yet another redirect, and that one is not followed.
    QCOMPARE(server.requests().size(), 1 + HalvUpdater::MaxRedirects);
    QVERIFY(CheckLogger::instance()->logText().contains(QStringLiteral("Too many redirects")));
}

// Calls the updater directly, since check() starts just one check and waits for it.
void TestUpdateCheck::checkWhileChecking()
{
    TestUpdateServer server;
    QVERIFY(server.writeFeed(QStringLiteral("1.14"), QStringLiteral("u"), QStringLiteral("a")));
    QVERIFY(server.start());
    HalvUpdater *updater = HalvUpdater::instance();
    updater->setFeedUrl(server.url(QStringLiteral("/feed.xml")));
    QSignalSpy upToDate(updater, &HalvUpdater::upToDate);
    updater->checkUpdate();
    // No event loop runs between the two calls, so the first check cannot have finished and this
    // call meets it still under way. It must be logged and dropped, not queued.
    updater->checkUpdate();
    QVERIFY(upToDate.wait(20000));
    QVERIFY(
        CheckLogger::instance()->logText().contains(QStringLiteral("Update already in progress")));
    // Counted after the first check has ended: one request shows that the second call sent
    // nothing.
    QCOMPARE(server.requests().size(), 1);
}

void TestUpdateCheck::requestRecordedBeforeAnswer()
{
    // Tests read the record as soon as an answer is in; the server must have
    // written it by then. The long pause after the first chunk of the answer
    // makes a record written after answering show up as missing.
    TestUpdateServer server;
    QVERIFY(server.writeFile(QStringLiteral("big.bin"), QByteArray(64 * 1024, 'x')));
    QVERIFY(server.start({QStringLiteral("--chunk-delay"), QStringLiteral("600000")}));
    QNetworkAccessManager manager;
    // Locals are destroyed in reverse order, so the reply goes before the manager that made it.
    QScopedPointer<QNetworkReply> reply(
        manager.get(QNetworkRequest(QUrl(server.url(QStringLiteral("/big.bin"))))));
    // Set up after get(), yet no signal is missed, because data can arrive only once wait() runs
    // the event loop.
    QSignalSpy arrived(reply.data(), &QNetworkReply::readyRead);
    QVERIFY(arrived.wait(20000));
    const QList<QJsonObject> requests = server.requests();
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().value(QStringLiteral("path")).toString(), QStringLiteral("/big.bin"));
    // Ends the transfer here; the rest of the answer would be held back by the long delay.
    reply->abort();
}

// The logged column is searched for in the log. The row with the right credentials leaves it
// empty, which any log satisfies, so that row rests on its outcome.
void TestUpdateCheck::credentials_data()
{
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("password");
    QTest::addColumn<Outcome>("outcome");
    QTest::addColumn<QString>("logged");
    QTest::newRow("right") << "tarvik" << Password << UpToDate << QString();
    QTest::newRow("wrong") << "tarvik"
                           << "wrong" << CheckFailed << "Http authentication: Wrong credentials!";
    QTest::newRow("none") << QString() << QString() << CheckFailed << "Failed to download xml: ";
}

void TestUpdateCheck::credentials()
{
    QFETCH(QString, user);
    QFETCH(QString, password);
    QFETCH(Outcome, outcome);
    QFETCH(QString, logged);

    TestUpdateServer server;
    QVERIFY(server.writeFeed(QStringLiteral("1.14"), QStringLiteral("u"), QStringLiteral("a")));
    // The server takes the user and password as one text joined by a colon, while the updater gets
    // them separately.
    QVERIFY(server.start({QStringLiteral("--auth"), QStringLiteral("tarvik:") + Password}));
    HalvUpdater::instance()->setCredentials(user, password);
    QCOMPARE(check(server.url(QStringLiteral("/feed.xml"))), outcome);
    // Bounds the retries: an updater that answers each challenge with the same wrong password
    // would go on asking.
    QVERIFY(server.requests().size() <= 3);
    const QString log = CheckLogger::instance()->logText();
    QVERIFY(log.contains(logged));
    // Applies to all rows, whether the password was accepted, wrong or not given.
    QVERIFY(!log.contains(QLatin1String(Password)));
}

// Listening without a port number lets the system pick a free one. Closing the socket again leaves
// an address on which nothing listens, so the connection fails without a fixed port that might be
// in use.
void TestUpdateCheck::unreachable()
{
    QTcpServer closed;
    QVERIFY(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    QCOMPARE(check(QStringLiteral("http://127.0.0.1:%1/feed.xml").arg(port)), CheckFailed);
    QVERIFY(
        CheckLogger::instance()->logText().contains(QStringLiteral("Failed to download xml: ")));
}

// The feed offers 1.15, so a check that accepted the certificate would end in UpdateFound. Nothing
// here adds the certificate to the trusted ones, and the check has to fail.
void TestUpdateCheck::selfSignedHttpsRefused()
{
    // Declared before the server, so the directory with the certificate and key is removed only
    // after the server object is gone.
    QTemporaryDir certificates;
    QString certificate;
    QString key;
    QVERIFY(TestUpdateServer::makeCertificate(certificates.path(), &certificate, &key));
    TestUpdateServer server;
    QVERIFY(server.writeFeed(QStringLiteral("1.15"), QStringLiteral("u"), QStringLiteral("a")));
    QVERIFY(server.start(TestUpdateServer::tlsOptions(certificate, key)));
    // Makes sure that TLS is in use; over plain HTTP the test would say nothing about
    // certificates.
    QVERIFY(server.url(QString()).startsWith(QLatin1String("https://")));
    QCOMPARE(check(server.url(QStringLiteral("/feed.xml"))), CheckFailed);
    // The refusal comes during the TLS handshake, before any HTTP request is sent, so the server
    // has nothing to record.
    QVERIFY(server.requests().isEmpty());
}

// Uses two servers, one with TLS and one without. The secure one redirects /secure.xml to its own
// /moved.xml and /feed.xml to the plain server, and only the first of these may be followed.
void TestUpdateCheck::trustedHttpsNeverRedirectedToHttp()
{
    QTemporaryDir certificates;
    QString certificate;
    QString key;
    QVERIFY(TestUpdateServer::makeCertificate(certificates.path(), &certificate, &key));
    TestUpdateServer plain;
    QVERIFY(plain.writeFeed(QStringLiteral("1.15"), QStringLiteral("u"), QStringLiteral("a")));
    QVERIFY(plain.start());
    TestUpdateServer secure;
    QVERIFY(secure.writeFile(QStringLiteral("moved.xml"),
                             "<halv><product apptype=\"TARVIK\" hwtype=\"\"><version_info "
                             "version=\"1.15\" url=\"u\" sha1=\"a\"/></product></halv>"));
    QVERIFY(secure.start(
        TestUpdateServer::tlsOptions(certificate, key) +
        QStringList{QStringLiteral("--redirect"),
                    QStringLiteral("/feed.xml=") + plain.url(QStringLiteral("/feed.xml")),
                    QStringLiteral("--redirect"), QStringLiteral("/secure.xml=/moved.xml")}));

    // Trusting the test's own certificate, as a deployment trusts its server's.
    const QSslConfiguration original = QSslConfiguration::defaultConfiguration();
    // Works on a copy that keeps the authorities already present and adds one, so the saved
    // configuration stays unchanged for the end of the test.
    QSslConfiguration trusting = original;
    trusting.addCaCertificates(QSslCertificate::fromPath(certificate));
    QSslConfiguration::setDefaultConfiguration(trusting);

    // Comes first as the counterpart: it shows that the certificate is accepted and that redirects
    // within HTTPS work, so the failure in the next line is due to the plain HTTP target.
    QCOMPARE(check(secure.url(QStringLiteral("/secure.xml"))), UpdateFound);
    QCOMPARE(check(secure.url(QStringLiteral("/feed.xml"))), CheckFailed);
    // The redirect must be refused before anything is sent, not after the plain server has
    // answered.
    QVERIFY(plain.requests().isEmpty());
    QVERIFY(CheckLogger::instance()->logText().contains(QStringLiteral("Refused redirect")));

    // The default configuration applies to the whole process, so the added certificate must not
    // stay trusted for later requests.
    QSslConfiguration::setDefaultConfiguration(original);
}

QTEST_MAIN(TestUpdateCheck)
#include "tst_updatecheck.moc"
