#pragma once

#include "tests/common/testprocess.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// tools/updateserver run on 127.0.0.1 with a port of its own choice, serving
// a temporary folder. Stopped (SIGTERM) when destroyed.
class TestUpdateServer
{
public:
    // Starts the server with extra command-line options and waits for its
    // "listening" line.
    bool start(const QStringList &options = QStringList());

    QString url(const QString &path) const;
    QString folder() const { return m_folder.path(); }
    bool writeFile(const QString &name, const QByteArray &data) const;
    // A feed.xml with one TARVIK entry.
    bool writeFeed(const QString &version, const QString &url, const QString &sha1) const;

    // Every request recorded so far, oldest first.
    QList<QJsonObject> requests() const;

    // The payload key of the build as the server's --key option.
    static QString keyOption();
    // The server's own inverse of the payload cipher, one result per text:
    // the plain bytes, or a null array for a text it rejected.
    static QList<QByteArray> decrypt(const QStringList &texts);
    // A self-signed certificate for 127.0.0.1 made with the openssl tool.
    static bool makeCertificate(const QString &folder, QString *certificate, QString *key);
    // The options that make the server serve HTTPS with them.
    static QStringList tlsOptions(const QString &certificate, const QString &key);

private:
    QTemporaryDir m_folder;
    TestProcess m_process;
    QString m_base;
};
