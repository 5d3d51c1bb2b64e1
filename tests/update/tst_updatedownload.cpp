/*
 * Downloads installers through the HalvUpdater singleton from a TestUpdateServer on loopback and
 * checks the signals, the progress figures, the file on disk with its permissions, and the log.
 * The tests learn the path of a file, even of an unfinished or rejected one, from the "Start
 * download: " log lines, so the wording of those lines matters here. init() restores the settings
 * that single tests change, and the tests remove the files they downloaded themselves.
 */
#include "testupdateserver.h"

#include "app/checklogger.h"
#include "update/halvupdater.h"

#include <tarvikconfig.h>

#include <QCryptographicHash>
#include <QFileInfo>
#include <QJsonArray>
#include <QNetworkProxy>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QtTest>

namespace {

// Used as a mask: QFile::permissions() also reports separate bits for the current user, which
// would upset an exact comparison.
const QFileDevice::Permissions AllPermissions =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner |
    QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
    QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;

// The fixed seed gives the same bytes for the same size on every call. digest_data() and digest()
// depend on this, as one hashes the installer and the other builds it again for the server.
QByteArray installerBytes(int size)
{
    // Left uninitialized because the loop overwrites every byte.
    QByteArray data(size, Qt::Uninitialized);
    QRandomGenerator generator(42);
    for (char &byte : data)
        byte = static_cast<char>(generator.generate());
    return data;
}

// Gives lower-case hex; a row in digest_data() converts it to test upper case.
QString sha1Of(const QByteArray &data)
{
    return QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Sha1).toHex());
}

// The download files named by the "Start download: " log lines, oldest first.
QStringList downloadFiles()
{
    // Captures the quoted path after "to". Newlines are excluded in both parts, so a match cannot
    // run on from one log line into the next. The two spaces are as logged.
    static const QRegularExpression line(
        QStringLiteral("Start download: [^\\n]* to  \"([^\"\\n]*)\""));
    QStringList files;
    QRegularExpressionMatchIterator matches = line.globalMatch(CheckLogger::instance()->logText());
    while (matches.hasNext())
        files.append(matches.next().captured(1));
    return files;
}

// Gives a null string if no download has been logged yet.
QString lastDownloadFile()
{
    const QStringList files = downloadFiles();
    return files.isEmpty() ? QString() : files.last();
}

}  // namespace

// Downloads of an installer from the reference server on loopback.
class TestUpdateDownload : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void progress_data();
    void progress();
    void speedText_data();
    void speedText();
    void digest_data();
    void digest();
    void postedAgainAfterRedirectWithDefaultFeed();
    void cancel();
    void httpError();

private:
    // The shared instance, fetched in initTestCase() and not owned by the test.
    HalvUpdater *m_updater = nullptr;
};

void TestUpdateDownload::initTestCase()
{
    CheckLogger::instance();
    QNetworkProxy::setApplicationProxy(QNetworkProxy::NoProxy);
    m_updater = HalvUpdater::instance();
    m_updater->setProduct(QStringLiteral("TARVIK"), QString());
    m_updater->setCurrentVersion(QStringLiteral("1.14"));
}

void TestUpdateDownload::init()
{
    // digest() switches verification off in one row, and without this the setting would carry over
    // to the tests after it.
    m_updater->setVerifySha1(true);
    // Downloads name their own address, so nothing is expected to answer here; the test with the
    // default feed sets another one.
    m_updater->setFeedUrl(QStringLiteral("http://127.0.0.1:9/feed.xml"));
}

// The server either announces the length or leaves it out, which decides whether a percentage can
// be worked out.
void TestUpdateDownload::progress_data()
{
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<bool>("lengthKnown");
    QTest::newRow("content length") << QStringList() << true;
    QTest::newRow("no content length")
        << QStringList{QStringLiteral("--no-content-length")} << false;
}

// Follows one download from start to finish: the state right after the call, each progress report,
// the final figures, and then the file's content and permissions.
void TestUpdateDownload::progress()
{
    QFETCH(QStringList, options);
    QFETCH(bool, lengthKnown);

    const QByteArray installer = installerBytes(256 * 1024);
    TestUpdateServer server;
    QVERIFY(server.writeFile(QStringLiteral("files/installer"), installer));
    // The delay between chunks stretches the transfer, so that several progress reports arrive and
    // the file can be looked at while it is incomplete.
    QVERIFY(
        server.start(options + QStringList{QStringLiteral("--chunk-delay"), QStringLiteral("5")}));

    QSignalSpy progress(m_updater, &HalvUpdater::downloadProgress);
    QSignalSpy finished(m_updater, &HalvUpdater::downloadFinished);
    QSignalSpy failed(m_updater, &HalvUpdater::downloadError);
    // While it arrives the file is the owner's alone and not executable.
    QFileDevice::Permissions permissionsWhileArriving;
    // Filled once per progress signal, like the progress spy, so index i means the same report in
    // both.
    QList<int> progressValues;
    // The lambda holds references to locals of this test, so it is disconnected before they go out
    // of scope; the updater lives on.
    QMetaObject::Connection watch =
        connect(m_updater, &HalvUpdater::downloadProgress, this, [&, this]() {
            permissionsWhileArriving = QFile::permissions(lastDownloadFile()) & AllPermissions;
            progressValues.append(m_updater->updateProgress());
        });
    m_updater->downloadUpdate({QStringLiteral("1.15"),
                               server.url(QStringLiteral("/files/installer")), sha1Of(installer)});
    // The call returns while the download is still running, and no speed has been measured at this
    // point.
    QVERIFY(m_updater->updateInProgress());
    QCOMPARE(m_updater->downloadSpeed(), QStringLiteral("N/A"));
    QVERIFY(finished.wait(30000));
    disconnect(watch);

    QCOMPARE(failed.count(), 0);
    QVERIFY(!m_updater->updateInProgress());
    QVERIFY(progress.count() > 2);
    QCOMPARE(progress.last().at(0).toLongLong(), qlonglong(installer.size()));
    // Holds with and without a known length: a finished download stands at 100.
    QCOMPARE(m_updater->updateProgress(), 100);
    // Without a length the byte count stands for the percentage and 100 for the
    // total, up to the network layer's closing report of the final size.
    for (int i = 0; i + 1 < progress.count(); ++i) {
        const qlonglong received = progress.at(i).at(0).toLongLong();
        QCOMPARE(progress.at(i).at(1).toLongLong(), lengthKnown ? installer.size() : 100);
        // With a length, 65536 of 262144 bytes give 65536 * 100 / 262144 = 25. Without one, the
        // value is 65536 itself.
        QCOMPARE(progressValues.at(i),
                 int(lengthKnown ? received * 100 / installer.size() : received));
    }
    // One decimal with a point. The unit is left open because the speed depends on the machine.
    QVERIFY(m_updater->downloadSpeed().contains(
        QRegularExpression(QStringLiteral("^\\d+\\.\\d (bytes/sec|kB/s|MB/s)$"))));

    const QString file = finished.first().first().toString();
    QCOMPARE(file, lastDownloadFile());
    QVERIFY(file.startsWith(QDir::tempPath() + QStringLiteral("/TARVIK_")));
    QFile downloaded(file);
    QVERIFY(downloaded.open(QIODevice::ReadOnly));
    QCOMPARE(downloaded.readAll(), installer);
#ifndef Q_OS_WIN
    // Windows keeps a user's files in a temporary folder of the user's own and
    // has no POSIX modes to narrow.
    QCOMPARE(permissionsWhileArriving, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    QVERIFY(!file.endsWith(QLatin1String(".exe")));
    // The owner's right to execute is added only once the download is complete; group and others
    // still get nothing.
    QCOMPARE(QFile::permissions(file) & AllPermissions,
             QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
#endif
    QFile::remove(file);
}

// Units change at 1024 and 1048576 bytes, with the limit itself already in the larger unit: 1023
// stays in bytes, while 1024 becomes 1.0 kB/s.
void TestUpdateDownload::speedText_data()
{
    QTest::addColumn<double>("bytesPerSecond");
    QTest::addColumn<QString>("text");
    QTest::newRow("512 bytes") << 512.0 << "512.0 bytes/sec";
    QTest::newRow("1023 bytes stay in bytes") << 1023.0 << "1023.0 bytes/sec";
    QTest::newRow("1024 bytes") << 1024.0 << "1.0 kB/s";
    QTest::newRow("2048 bytes") << 2048.0 << "2.0 kB/s";
    QTest::newRow("3 MiB") << 3.0 * 1048576 << "3.0 MB/s";
    QTest::newRow("nothing") << 0.0 << "0.0 bytes/sec";
}

void TestUpdateDownload::speedText()
{
    QFETCH(double, bytesPerSecond);
    QFETCH(QString, text);
    // A locale with a decimal comma must not change the text.
    const QLocale original;
    // German writes 1,0, so a text formatted with the default locale would fail the comparison.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    QCOMPARE(HalvUpdater::speedText(bytesPerSecond), text);
    QLocale::setDefault(original);
}

// The upper-case row shows that the digest is compared without regard to case. The last two rows
// use the same wrong digest and differ only in whether it is checked.
void TestUpdateDownload::digest_data()
{
    const QByteArray installer = installerBytes(10000);
    QTest::addColumn<QString>("sha1");
    QTest::addColumn<bool>("verify");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("lower case") << sha1Of(installer) << true << true;
    QTest::newRow("upper case") << sha1Of(installer).toUpper() << true << true;
    QTest::newRow("wrong") << sha1Of("other") << true << false;
    QTest::newRow("wrong, verification off") << sha1Of("other") << false << true;
}

void TestUpdateDownload::digest()
{
    QFETCH(QString, sha1);
    QFETCH(bool, verify);
    QFETCH(bool, accepted);

    TestUpdateServer server;
    QVERIFY(server.writeFile(QStringLiteral("installer"), installerBytes(10000)));
    QVERIFY(server.start());
    m_updater->setVerifySha1(verify);
    QSignalSpy finished(m_updater, &HalvUpdater::downloadFinished);
    QSignalSpy failed(m_updater, &HalvUpdater::downloadError);
    m_updater->downloadUpdate(
        {QStringLiteral("1.15"), server.url(QStringLiteral("/installer")), sha1});
    // Waits for either signal, so that a wrong result fails at the next line and not by running
    // into the timeout.
    QTRY_COMPARE_WITH_TIMEOUT(finished.count() + failed.count(), 1, 20000);
    QCOMPARE(finished.count(), accepted ? 1 : 0);
    QVERIFY(!m_updater->updateInProgress());

    const QString file = lastDownloadFile();
    // The file stays on disk even when its digest is wrong, and so it is removed at the end in
    // both cases.
    QVERIFY(QFile::exists(file));
    if (!accepted) {
        QVERIFY(CheckLogger::instance()->logText().endsWith(QStringLiteral("Wrong SHA1!")));
#ifndef Q_OS_WIN
        // A rejected file must not become executable: it keeps the permissions it had while
        // arriving.
        QCOMPARE(QFile::permissions(file) & AllPermissions,
                 QFileDevice::ReadOwner | QFileDevice::WriteOwner);
#endif
    }
    QFile::remove(file);
}

void TestUpdateDownload::postedAgainAfterRedirectWithDefaultFeed()
{
    const QByteArray installer = installerBytes(5000);
    TestUpdateServer server;
    QVERIFY(server.writeFile(QStringLiteral("files/installer"), installer));
    // Relative to the download's own address: the feed was never asked here.
    QVERIFY(
        server.start({QStringLiteral("--redirect"), QStringLiteral("/installer=files/installer")}));
    m_updater->setFeedUrl(QString::fromUtf8(TarvikConfig::UpdateFeedUrl));
    QSignalSpy finished(m_updater, &HalvUpdater::downloadFinished);
    // Each request, the redirected one too, starts from no speed and 0 %.
    QStringList startedAt;
    // Notes speed and progress each time the in-progress flag turns on. A redirected download does
    // so twice, hence two entries below.
    QMetaObject::Connection watch =
        connect(m_updater, &HalvUpdater::updateInProgressChanged, this, [&, this]() {
            // The lone % at the end of the pattern is no place marker, so arg() leaves it in the
            // text.
            if (m_updater->updateInProgress())
                startedAt.append(QStringLiteral("%1 %2 %")
                                     .arg(m_updater->downloadSpeed())
                                     .arg(m_updater->updateProgress()));
        });
    m_updater->downloadUpdate(
        {QStringLiteral("1.15"), server.url(QStringLiteral("/installer")), sha1Of(installer)});
    QVERIFY(finished.wait(20000));
    disconnect(watch);
    QCOMPARE(startedAt, QStringList({QStringLiteral("N/A 0 %"), QStringLiteral("N/A 0 %")}));
    QFile::remove(finished.first().first().toString());
    // The redirect's own body was no installer: nothing of it stays behind.
    const QStringList files = downloadFiles();
    // Each request writes to a file of its own: the last one named in the log held the installer,
    // the one before it the redirect's body.
    QVERIFY(files.size() >= 2);
    QVERIFY(!QFileInfo::exists(files.at(files.size() - 2)));

    const QList<QJsonObject> requests = server.requests();
    QCOMPARE(requests.size(), 2);
    QCOMPARE(requests.at(1).value("path").toString(), QStringLiteral("/files/installer"));
    // Both requests must be complete POSTs with the wanted version, so the redirect target learns
    // as much as the first address did.
    for (const QJsonObject &request : requests) {
        QCOMPARE(request.value("method").toString(), QStringLiteral("POST"));
        QCOMPARE(request.value("problems").toArray(), QJsonArray());
        QCOMPARE(request.value("body").toObject().value("requestedVersion").toString(),
                 QStringLiteral("1.15"));
        QCOMPARE(request.value("extra").toObject(), QJsonObject());
    }
}

// The size and the delay keep the transfer going well past the first progress report, so the
// cancellation meets a download that is still running.
void TestUpdateDownload::cancel()
{
    TestUpdateServer server;
    QVERIFY(server.writeFile(QStringLiteral("installer"), installerBytes(1024 * 1024)));
    QVERIFY(server.start({QStringLiteral("--chunk-delay"), QStringLiteral("100")}));
    QSignalSpy progress(m_updater, &HalvUpdater::downloadProgress);
    QSignalSpy finished(m_updater, &HalvUpdater::downloadFinished);
    QSignalSpy failed(m_updater, &HalvUpdater::downloadError);
    m_updater->downloadUpdate(
        {QStringLiteral("1.15"), server.url(QStringLiteral("/installer")), QStringLiteral("00")});
    QVERIFY(progress.wait(20000));
    m_updater->cancelDownload();
    // Cancelling is reported through downloadError, not through a signal of its own. The count is
    // polled, so the signal may come during the call or later.
    QTRY_COMPARE_WITH_TIMEOUT(failed.count(), 1, 20000);
    QVERIFY(!m_updater->updateInProgress());
    QCOMPARE(finished.count(), 0);
    QVERIFY(CheckLogger::instance()->logText().contains(QStringLiteral("Request aborted!")));
    QFile::remove(lastDownloadFile());
}

// The server has no such file and answers with an error, which must end the download through
// downloadError and leave the updater idle.
void TestUpdateDownload::httpError()
{
    TestUpdateServer server;
    QVERIFY(server.start());
    QSignalSpy failed(m_updater, &HalvUpdater::downloadError);
    m_updater->downloadUpdate(
        {QStringLiteral("1.15"), server.url(QStringLiteral("/missing")), QStringLiteral("00")});
    QVERIFY(failed.wait(20000));
    QVERIFY(!m_updater->updateInProgress());
    const QString log = CheckLogger::instance()->logText();
    QVERIFY(log.contains(QStringLiteral("Download error!")));
    QVERIFY(log.contains(QStringLiteral("Failed to download file: ")));
    QFile::remove(lastDownloadFile());
}

QTEST_MAIN(TestUpdateDownload)
#include "tst_updatedownload.moc"
