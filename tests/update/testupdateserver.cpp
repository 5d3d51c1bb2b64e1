#include "testupdateserver.h"

#include <tarvikconfig.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>

TestUpdateServer::TestUpdateServer()
{
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

TestUpdateServer::~TestUpdateServer()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.terminate();
    if (!m_process.waitForFinished(5000))
        m_process.kill();
    m_process.waitForFinished(5000);
}

QString TestUpdateServer::keyOption()
{
    return QStringLiteral("0x%1").arg(TarvikConfig::PayloadKey, 16, 16, QLatin1Char('0'));
}

bool TestUpdateServer::start(const QStringList &options)
{
    const QStringList arguments = QStringList{QStringLiteral(UPDATESERVER_SCRIPT),
                                              QStringLiteral("--key"),
                                              keyOption(),
                                              QStringLiteral("--root"),
                                              folder(),
                                              QStringLiteral("--record"),
                                              folder() + QStringLiteral("/record.jsonl")} +
                                  options;
    m_process.start(QStringLiteral(PYTHON3), arguments);
    static const QRegularExpression listening(QStringLiteral("listening on (\\S+)"));
    QByteArray output;
    const QDeadlineTimer deadline(15000);
    while (!deadline.hasExpired() && m_process.waitForReadyRead(deadline.remainingTime())) {
        output += m_process.readAllStandardOutput();
        const QRegularExpressionMatch match = listening.match(QString::fromUtf8(output));
        if (match.hasMatch()) {
            m_base = match.captured(1);
            return true;
        }
    }
    return false;
}

QString TestUpdateServer::url(const QString &path) const
{
    return m_base + path;
}

bool TestUpdateServer::writeFile(const QString &name, const QByteArray &data) const
{
    const QString path = folder() + QLatin1Char('/') + name;
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

bool TestUpdateServer::writeFeed(const QString &version, const QString &url,
                                 const QString &sha1) const
{
    const QString feed = QStringLiteral(
                             "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<halv>\n"
                             "  <product apptype=\"TARVIK\" hwtype=\"\">\n"
                             "    <version_info version=\"%1\" url=\"%2\" sha1=\"%3\"/>\n"
                             "  </product>\n</halv>\n")
                             .arg(version, url, sha1);
    return writeFile(QStringLiteral("feed.xml"), feed.toUtf8());
}

QList<QJsonObject> TestUpdateServer::requests() const
{
    QList<QJsonObject> requests;
    QFile file(folder() + QStringLiteral("/record.jsonl"));
    if (!file.open(QIODevice::ReadOnly))
        return requests;
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (!line.isEmpty())
            requests.append(QJsonDocument::fromJson(line).object());
    }
    return requests;
}

QList<QByteArray> TestUpdateServer::decrypt(const QStringList &texts)
{
    QProcess process;
    process.start(QStringLiteral(PYTHON3),
                  {QStringLiteral(UPDATESERVER_SCRIPT), QStringLiteral("--key"), keyOption(),
                   QStringLiteral("--decrypt")});
    process.write((texts.join(QLatin1Char('\n')) + QLatin1Char('\n')).toLatin1());
    process.closeWriteChannel();
    QList<QByteArray> results;
    if (!process.waitForFinished(15000))
        return results;
    const QList<QByteArray> lines = process.readAllStandardOutput().split('\n');
    for (int i = 0; i < texts.size() && i < lines.size(); ++i)
        results.append(lines.at(i).startsWith("ERROR") ? QByteArray()
                                                       : QByteArray::fromBase64(lines.at(i)));
    return results;
}

bool TestUpdateServer::makeCertificate(const QString &folder, QString *certificate, QString *key)
{
    *certificate = folder + QStringLiteral("/cert.pem");
    *key = folder + QStringLiteral("/key.pem");
    QProcess openssl;
    openssl.setProcessChannelMode(QProcess::MergedChannels);
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                   QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                   QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                   QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                   QStringLiteral("-keyout"), *key, QStringLiteral("-out"), *certificate});
    return openssl.waitForFinished(30000) && openssl.exitStatus() == QProcess::NormalExit &&
           openssl.exitCode() == 0;
}
