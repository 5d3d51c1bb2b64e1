/*
 * A check posts the product data to the feed and compares the offered version with the current
 * one; a download writes the installer to a temporary file, checks it and hands on its path. Both
 * share m_reply, m_aborted and m_redirects, so there is one current request at a time. The
 * finished handler of a request either starts the next one, for a redirect, or ends the chain.
 * setProduct and setCurrentVersion have to come before checkUpdate, since the request body and the
 * feed comparison read what they stored.
 */
#include "update/halvupdater.h"

#include "update/installerfile.h"

#include "update/hwinfo.h"
#include "update/payloadcipher.h"

#include <tarvikconfig.h>

#include <QAuthenticator>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDebug>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslError>
#include <QTemporaryFile>

#include <limits>

namespace {

// The installer's name in the temporary folder; only Windows needs a suffix
// to start it.
#ifdef Q_OS_WIN
const char DownloadFileTemplate[] = "%1_XXXXXX.exe";
#else
const char DownloadFileTemplate[] = "%1_XXXXXX";
#endif

// One step of the speed scale: speeds lower than below, and not lower than the previous row's
// bound, are divided by divisor and shown with name.
struct SpeedUnit
{
    double below;
    double divisor;
    const char *name;
};

// Rows must stay in ascending order of their bound, and the infinite bound must stay last, because
// speedText stops at the first row that fits and checks no end. The names are only marked for
// translation here; speedText translates them.
const SpeedUnit SpeedUnits[] = {
    {1024.0, 1.0, QT_TRANSLATE_NOOP("HalvUpdater", "bytes/sec")},
    {1048576.0, 1024.0, QT_TRANSLATE_NOOP("HalvUpdater", "kB/s")},
    {std::numeric_limits<double>::infinity(), 1048576.0, QT_TRANSLATE_NOOP("HalvUpdater", "MB/s")},
};

QString compactJson(const QVariantMap &map)
{
    return QString::fromUtf8(
        QJsonDocument(QJsonObject::fromVariantMap(map)).toJson(QJsonDocument::Compact));
}

}  // namespace

HalvUpdater::HalvUpdater(QObject *parent)
    : QObject(parent),
      m_network(new QNetworkAccessManager(this)),
      m_user(QString::fromUtf8(TarvikConfig::UpdateUser)),
      m_password(QString::fromUtf8(TarvikConfig::UpdatePassword)),
      m_feedUrl(QString::fromUtf8(TarvikConfig::UpdateFeedUrl)),
      m_downloadSpeed(QStringLiteral("N/A"))
{
    // Needed for queued connections, which have to copy the version carried by updateFound.
    qRegisterMetaType<HalvUpdaterVersion>("HalvUpdaterVersion");
    connect(m_network, &QNetworkAccessManager::authenticationRequired, this,
            &HalvUpdater::authenticationRequired);
    // Reported for the support report only: certificate errors are never ignored,
    // so such a request fails.
    connect(m_network, &QNetworkAccessManager::sslErrors, this,
            [](QNetworkReply *, const QList<QSslError> &errors) {
                for (const QSslError &error : errors)
                    qWarning() << "SSL error:" << error.errorString();
            });
}

HalvUpdater *HalvUpdater::instance()
{
    // The guarded pointer becomes null when the object is deleted, so a later call creates a new
    // instance instead of returning a dangling one.
    static QPointer<HalvUpdater> updater;
    if (!updater) {
        updater = new HalvUpdater(QCoreApplication::instance());
        // Deleted by the application object's destructor before it deletes
        // its children: until the network access manager goes, its thread
        // delivers events through the application object, and the children's
        // deletion frees what that delivery reads.
        qAddPostRoutine([] { delete updater; });
    }
    return updater;
}

void HalvUpdater::setProduct(const QString &name, const QString &hwtype)
{
    m_productName = name;
    m_productHwtype = hwtype;
}

void HalvUpdater::setCurrentVersion(const QString &version)
{
    m_currentVersion = version;
}

void HalvUpdater::setVerifySha1(bool verify)
{
    m_verifySha1 = verify;
}

void HalvUpdater::setFeedUrl(const QString &url)
{
    m_feedUrl = url;
}

void HalvUpdater::setCredentials(const QString &user, const QString &password)
{
    m_user = user;
    m_password = password;
}

// For example, 1536 is not below 1024 but is below 1048576, so it is divided by 1024 and shown as
// "1.5 kB/s". The speed must be finite, or no row would end the loop.
QString HalvUpdater::speedText(double bytesPerSecond)
{
    const SpeedUnit *unit = std::begin(SpeedUnits);
    while (bytesPerSecond >= unit->below)
        ++unit;
    return tr("%1 %2").arg(bytesPerSecond / unit->divisor, 3, 'f', 1).arg(tr(unit->name));
}

void HalvUpdater::checkUpdate()
{
    checkUpdate(QVariantMap());
}

void HalvUpdater::checkUpdate(const QVariantMap &extraData)
{
    // A running download blocks a check as well, since both use m_reply. The ignored call emits no
    // signal, so the caller must not wait for one from it.
    if (m_reply) {
        qDebug() << "Update already in progress";
        return;
    }
    m_extraData = extraData;
    // Reset only where a chain begins, here and in downloadUpdate, so that the limit counts all
    // redirects of one check together.
    m_redirects = 0;
    startCheckRequest(QUrl(m_feedUrl, QUrl::TolerantMode));
}

// Shared by the check and the download. The hardware table is taken as it stands: classes that
// have not reported yet go out with empty properties, so a caller that needs them complete waits
// for HwInfo::whenCollected first. Only "extra" and "hwinfo" are encrypted; the other members are
// sent as plain JSON text.
QJsonObject HalvUpdater::requestBody() const
{
    const PayloadCipher cipher(TarvikConfig::PayloadKey);
    const HwInfo *hwInfo = HwInfo::instance();
    return QJsonObject{
        {QStringLiteral("currentVersion"), m_currentVersion},
        {QStringLiteral("extra"), cipher.encryptToString(compactJson(m_extraData).toUtf8())},
        {QStringLiteral("hwinfo"),
         cipher.encryptToString(compactJson(hwInfo->systemInfo()).toUtf8())},
        {QStringLiteral("machineId"), hwInfo->machineId()},
        {QStringLiteral("productHwtype"), m_productHwtype},
        {QStringLiteral("productName"), m_productName},
    };
}

QNetworkRequest HalvUpdater::request(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    // Redirects are followed here, so that each one can be checked and counted.
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::ManualRedirectPolicy);
    return request;
}

void HalvUpdater::dropReply()
{
    if (!m_reply)
        return;
    QNetworkReply *reply = m_reply;
    // Cleared and disconnected before abort(), which emits finished() at once: the handlers would
    // otherwise report a failure for a request that is merely being replaced.
    m_reply = nullptr;
    reply->disconnect(this);
    reply->abort();
    reply->deleteLater();
}

// Also called for each redirect, past the guard in checkUpdate, which is why the extra data is
// kept in a member: the body is built anew for every hop.
void HalvUpdater::startCheckRequest(const QUrl &url)
{
    m_lastFeedUrl = url;
    dropReply();
    // The reader may hold the body of a redirect answer or of an earlier feed, and the new feed
    // must start as a fresh document.
    m_xml.clear();
    m_aborted = false;

    const QByteArray body = QJsonDocument(requestBody()).toJson(QJsonDocument::Compact);
    m_reply = m_network->post(request(url), body);
    connect(m_reply, &QNetworkReply::readyRead, this, &HalvUpdater::xmlFeedReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &HalvUpdater::xmlFeedDownloadFinished);
}

// Only collects the bytes as they arrive; nothing is parsed until the reply has finished without
// an error or a redirect.
void HalvUpdater::xmlFeedReadyRead()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    const QByteArray data = reply->readAll();
    qDebug() << data;
    m_xml.addData(data);
}

// Counts the hop first, so with a limit of 10 the eleventh redirect of a chain is refused. A
// relative target is resolved against the address that answered. From https only https is
// accepted; from http both are, and other schemes are refused in either case.
QUrl HalvUpdater::followRedirect(const QNetworkReply *reply, const QUrl &target)
{
    const QUrl from = reply->url();
    const QUrl next = from.resolved(target);
    if (++m_redirects > MaxRedirects) {
        qWarning() << "Too many redirects, the last to" << next.toDisplayString();
        return QUrl();
    }
    const QString scheme = next.scheme().toLower();
    const bool fromHttps = from.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0;
    if (scheme != QLatin1String("https") && (fromHttps || scheme != QLatin1String("http"))) {
        qWarning() << "Refused redirect from" << from.toDisplayString() << "to"
                   << next.toDisplayString();
        return QUrl();
    }
    return next;
}

// deleteLater() keeps the reply valid until control is back in the event loop, so the caller can
// still read its error and address.
QNetworkReply *HalvUpdater::takeFinishedReply(QUrl *redirectTarget)
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return nullptr;
    *redirectTarget = reply->attribute(QNetworkRequest::RedirectionTargetAttribute).toUrl();
    reply->deleteLater();
    // With no current reply left, a slot connected to the outcome signal can start a new check or
    // download directly, and the next hop of a redirect finds nothing to drop.
    if (m_reply == reply)
        m_reply = nullptr;
    return reply;
}

void HalvUpdater::xmlFeedDownloadFinished()
{
    QUrl target;
    QNetworkReply *reply = takeFinishedReply(&target);
    if (!reply)
        return;

    // The error is tested before the redirect, so a failed or cancelled check is never continued.
    // Cancelling a check ends here too, with checkFailed.
    if (reply->error() != QNetworkReply::NoError || m_aborted) {
        qWarning() << "Failed to download xml: " << reply->errorString();
        emit checkFailed();
        return;
    }
    if (!target.isEmpty()) {
        const QUrl next = followRedirect(reply, target);
        if (next.isEmpty()) {
            emit checkFailed();
            return;
        }
        qDebug() << "Handle http document moved";
        startCheckRequest(next);
        return;
    }
    qDebug() << "update xml downloaded, parsing...";
    parseFeed();
}

// Emits exactly one outcome signal in each case. A feed without an entry for this product and
// hardware counts as up to date, and so does an offered version equal to or lower than the current
// one: with 1.9 installed, 1.10 is reported and 1.8 is not.
void HalvUpdater::parseFeed()
{
    HalvUpdaterVersion offered;
    switch (HalvUpdaterVersion::findInFeed(m_xml, m_productName, m_productHwtype, offered)) {
        case HalvUpdaterVersion::FeedEntry::Found:
            if (HalvUpdaterVersion::compare(offered.version, m_currentVersion) <= 0) {
                qDebug() << "Already up to date";
                emit upToDate();
            } else {
                qDebug() << "Update found: " << offered.version;
                emit updateFound(offered);
            }
            return;
        case HalvUpdaterVersion::FeedEntry::Broken:
            qWarning() << "Failed to parse xml file";
            emit checkFailed();
            return;
        case HalvUpdaterVersion::FeedEntry::Missing:
            qDebug() << "No update found for product " << m_productName << " and hardware "
                     << m_productHwtype;
            emit upToDate();
            return;
    }
}

void HalvUpdater::authenticationRequired(QNetworkReply *reply, QAuthenticator *authenticator)
{
    if (!reply || !authenticator)
        return;
    // The user is empty on the first challenge and is set below, so a filled one means that
    // credentials have been tried already. Offering the same ones again could repeat without end.
    if (!authenticator->user().isEmpty()) {
        // The server refused what it was given; the reply's own finished
        // handler reports the failure, so exactly one outcome is signalled.
        qWarning() << "Http authentication: Wrong credentials!";
        reply->abort();
        return;
    }
    // Without a configured user the reply ends with an authentication error.
    if (m_user.isEmpty())
        return;
    authenticator->setUser(m_user);
    authenticator->setPassword(m_password);
}

// Drops a check or download still under way without a signal for it. The version is copied because
// a redirect overwrites its url, while its version text and sha1 stay in use for the later
// requests and the digest check.
void HalvUpdater::downloadUpdate(const HalvUpdaterVersion &version)
{
    m_requestedVersion = version;
    m_redirects = 0;
    startDownload();
}

void HalvUpdater::startDownload()
{
    // Each request, a redirected one too, reports its own speed and progress
    // from the start.
    m_downloadSpeed = QStringLiteral("N/A");
    m_updateProgress = 0;
    emit downloadSpeedChanged();
    emit updateProgressChanged();
    dropReply();
    m_aborted = false;
    // What an earlier attempt left (a redirect's body, a broken transfer) is no installer.
    if (m_downloadFile)
        m_downloadFile->remove();
    delete m_downloadFile;

    // The temporary file that reserves the name is the one written: it is
    // created exclusively, readable and writable by the owner only, and stays
    // open, so no other process can put its own file under this name.
    m_downloadFile = new QTemporaryFile(
        QStringLiteral("%1/%2").arg(QDir::tempPath(),
                                    QString::fromLatin1(DownloadFileTemplate).arg(m_productName)),
        this);
    // The file has to outlive this object, which finishDownload deletes before the installer is
    // opened. That is also why an earlier file is removed explicitly above.
    m_downloadFile->setAutoRemove(false);
    if (!m_downloadFile->open()) {
        qWarning() << "HalvUpdater: Failed to open file " << m_downloadFile->fileTemplate();
        emit downloadError();
        return;
    }

    const QUrl url(m_requestedVersion.url, QUrl::TolerantMode);
    // With the built-in feed, the download is a POST carrying the same product data as the check,
    // plus the version wanted. With a feed set to another address it is a plain GET, so no
    // hardware data is sent. A redirect makes the same choice again, since m_feedUrl does not
    // change.
    if (m_feedUrl == QLatin1String(TarvikConfig::UpdateFeedUrl)) {
        QJsonObject body = requestBody();
        body.insert(QStringLiteral("requestedVersion"), m_requestedVersion.version);
        m_reply = m_network->post(request(url), QJsonDocument(body).toJson(QJsonDocument::Compact));
    } else {
        m_reply = m_network->get(request(url));
    }
    qDebug() << "Start download: " << url.toDisplayString() << " to " << m_downloadFile->fileName();

    // The speed is an average since this moment, not a momentary value.
    m_elapsed.start();
    setUpdateInProgress(true);
    connect(m_reply, &QNetworkReply::readyRead, this, &HalvUpdater::dataReadyRead);
    connect(m_reply, &QNetworkReply::finished, this, &HalvUpdater::dataDownloadFinished);
    connect(m_reply, &QNetworkReply::errorOccurred, this, &HalvUpdater::dataDownloadError);
    connect(m_reply, &QNetworkReply::downloadProgress, this, &HalvUpdater::dataDownloadProgress);
}

// Notifies even when the value stays the same, as it does when a redirect starts the next request.
void HalvUpdater::setUpdateInProgress(bool inProgress)
{
    m_updateInProgress = inProgress;
    emit updateInProgressChanged();
}

void HalvUpdater::dataReadyRead()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    const QByteArray data = reply->readAll();
    if (m_downloadFile && m_downloadFile->isOpen())
        m_downloadFile->write(data);
}

void HalvUpdater::dataDownloadProgress(qlonglong bytesReceived, qlonglong bytesTotal)
{
    // With a known total the progress is a whole percentage, rounded down: 512 of 2048 bytes give
    // 25. The multiplication comes first, as the quotient alone would be 0 until the end.
    if (bytesTotal > 0) {
        m_updateProgress = static_cast<int>(bytesReceived * 100 / bytesTotal);
    } else {
        m_updateProgress = static_cast<int>(static_cast<quint32>(bytesReceived));
        bytesTotal = 100;
    }
    // At least one millisecond, so the very first report shows a finite speed.
    const double elapsedMs = static_cast<double>(qMax<qint64>(1, m_elapsed.elapsed()));
    // For example, 3145728 bytes after 1500 ms are 2097152 bytes per second, shown as "2.0 MB/s".
    m_downloadSpeed = speedText(bytesReceived * 1000.0 / elapsedMs);
    emit updateProgressChanged();
    emit downloadSpeedChanged();
    emit downloadProgress(bytesReceived, bytesTotal);
}

// Emitted by the reply ahead of finished(), also when cancelDownload aborts it. This is the place
// where a failed transfer is signalled.
void HalvUpdater::dataDownloadError()
{
    auto *reply = qobject_cast<QNetworkReply *>(sender());
    if (!reply)
        return;
    qDebug() << "Download error!" << reply->errorString();
    emit downloadError();
    setUpdateInProgress(false);
}

void HalvUpdater::dataDownloadFinished()
{
    QUrl target;
    QNetworkReply *reply = takeFinishedReply(&target);
    if (!reply)
        return;

    // Only logged, because dataDownloadError has already emitted downloadError and ended the
    // progress state for this reply.
    if (reply->error() != QNetworkReply::NoError || m_aborted) {
        qWarning() << "Failed to download file: " << reply->errorString();
        return;
    }
    if (!target.isEmpty()) {
        // Resolved against the address that answered, which need not be the feed's.
        const QUrl next = followRedirect(reply, target);
        if (next.isEmpty()) {
            emit downloadError();
            setUpdateInProgress(false);
            return;
        }
        // startDownload reads the address from here. It also discards the file written so far, so
        // the body of the redirect answer does not end up in the installer.
        m_requestedVersion.url = next.toString();
        startDownload();
        qDebug() << "Handle http document moved";
        return;
    }
    finishDownload();
}

void HalvUpdater::finishDownload()
{
    // The name is read before the object goes. Deleting it writes out buffered data and closes the
    // file, so that the digest covers the whole content.
    const QString file = m_downloadFile->fileName();
    delete m_downloadFile;
    m_downloadFile = nullptr;
    qDebug() << "Download finished";

    // Held from the digest check until the page has started the installer,
    // which it does while downloadFinished is signalled.
    const std::unique_ptr<QFile> installer = InstallerFile::openDenyingChanges(file);
    QCryptographicHash hash(QCryptographicHash::Sha1);
    if (installer)
        hash.addData(installer.get());
    const QString digest = QString::fromLatin1(hash.result().toHex());
    // A file that cannot be opened is rejected even when verification is off. toHex() yields lower
    // case, so the feed's digest is lowered to match: "AB12" in the feed equals "ab12" here.
    const bool accepted =
        installer && (!m_verifySha1 || digest == m_requestedVersion.sha1.toLower());
    if (!accepted) {
        if (installer)
            qWarning() << "Wrong SHA1!";
        emit downloadError();
        setUpdateInProgress(false);
        return;
    }
    // Executable only once it is known to be the installer the feed named.
    QFile::setPermissions(file,
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    setUpdateInProgress(false);
    // The installer is held until this function returns, so a receiver has to be connected
    // directly; a queued one would run after the hold has ended.
    emit downloadFinished(file);
}

// Stops whichever request is current, a check as well as a download, and does nothing when there
// is none.
void HalvUpdater::cancelDownload()
{
    if (!m_reply)
        return;
    // abort() runs the finished handler before it returns, and that handler clears m_reply, so the
    // pointer is kept here. m_aborted is set first because the handler reads it.
    QNetworkReply *reply = m_reply;
    m_aborted = true;
    reply->abort();
    reply->deleteLater();
    m_reply = nullptr;
    qDebug() << "Request aborted!";
}
