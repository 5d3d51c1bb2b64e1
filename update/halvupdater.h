#pragma once

#include "app/coreexport.h"
#include "update/halvupdaterversion.h"

#include <QElapsedTimer>
#include <QJsonObject>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>
#include <QUrl>
#include <QVariantMap>
#include <QXmlStreamReader>

class QAuthenticator;
class QNetworkAccessManager;
class QNetworkReply;
class QTemporaryFile;

// Asks the maker's update server whether a newer version of this tool exists
// and downloads its installer, verified by SHA-1. One process-wide instance,
// used on the GUI thread only; every outcome arrives as a signal, nothing
// blocks. Certificate errors are never ignored, redirects are bounded and never
// lead from https to plain http.
class TARVIK_CORE_EXPORT HalvUpdater : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool updateInProgress READ updateInProgress NOTIFY updateInProgressChanged)
    Q_PROPERTY(int updateProgress READ updateProgress NOTIFY updateProgressChanged)
    Q_PROPERTY(QString downloadSpeed READ downloadSpeed NOTIFY downloadSpeedChanged)

public:
    // Redirects followed in a row before a request fails.
    static constexpr int MaxRedirects = 10;

    // Created on first use; deleted by the application object's destructor,
    // before the application's children.
    static HalvUpdater *instance();

    void setProduct(const QString &name, const QString &hwtype);
    void setCurrentVersion(const QString &version);
    void setVerifySha1(bool verify);

    // The feed and its credentials default to the build settings; tests point
    // them at a server of their own.
    void setFeedUrl(const QString &url);
    void setCredentials(const QString &user, const QString &password);

    bool updateInProgress() const { return m_updateInProgress; }
    int updateProgress() const { return m_updateProgress; }
    QString downloadSpeed() const { return m_downloadSpeed; }

    // "512.0 bytes/sec", "2.0 kB/s", "3.0 MB/s" (translatable, locale independent).
    static QString speedText(double bytesPerSecond);

public slots:
    void checkUpdate(const QVariantMap &extraData);
    void checkUpdate();
    void downloadUpdate(const HalvUpdaterVersion &version);
    void cancelDownload();

signals:
    void updateFound(HalvUpdaterVersion newVersion);
    void checkFailed();
    void upToDate();

    void downloadProgress(qlonglong bytesReceived, qlonglong bytesTotal);
    void downloadFinished(QString file);
    void downloadError();

    void updateInProgressChanged();
    void updateProgressChanged();
    void downloadSpeedChanged();

private slots:
    void authenticationRequired(QNetworkReply *reply, QAuthenticator *authenticator);
    void xmlFeedReadyRead();
    void xmlFeedDownloadFinished();
    void dataReadyRead();
    void dataDownloadFinished();
    void dataDownloadError();
    void dataDownloadProgress(qlonglong bytesReceived, qlonglong bytesTotal);

private:
    explicit HalvUpdater(QObject *parent);

    static QNetworkRequest request(const QUrl &url);
    // Aborts the reply under way without letting it report.
    void dropReply();
    void startCheckRequest(const QUrl &url);
    void startDownload();
    QJsonObject requestBody() const;
    // The reply whose finished() is being handled, with its redirect target;
    // it is no longer the current reply and is scheduled for deletion. Null
    // when the caller was not invoked by a reply.
    QNetworkReply *takeFinishedReply(QUrl *redirectTarget);
    // The next URL of a redirected reply, or an empty URL (with a warning)
    // when the redirect is refused.
    QUrl followRedirect(const QNetworkReply *reply, const QUrl &target);
    void parseFeed();
    void setUpdateInProgress(bool inProgress);
    void finishDownload();

    QNetworkAccessManager *m_network = nullptr;
    QPointer<QNetworkReply> m_reply;
    QUrl m_lastFeedUrl;
    QXmlStreamReader m_xml;
    QString m_productName;
    QString m_productHwtype;
    QString m_user;
    QString m_password;
    bool m_verifySha1 = false;
    QString m_currentVersion;
    HalvUpdaterVersion m_requestedVersion;
    QTemporaryFile *m_downloadFile = nullptr;
    QString m_feedUrl;
    bool m_aborted = false;
    int m_redirects = 0;
    QElapsedTimer m_elapsed;
    bool m_updateInProgress = false;
    int m_updateProgress = 0;
    QString m_downloadSpeed;
    QVariantMap m_extraData;
};
