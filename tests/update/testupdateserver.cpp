/*
 * Runs the update server script as a child process and exchanges data with it through files in a
 * temporary folder, its command line and its standard streams. A test puts the served files into
 * the folder, starts the server on it, takes addresses from the line the server prints, and reads
 * back the record the server writes. The base address is empty until the start has succeeded, so a
 * feed that points at a file on the server must be written after the start. Decryption and
 * certificate making do not need the running server, as each starts a process of its own and waits
 * for it to end.
 */
#include "testupdateserver.h"

#include <tarvikconfig.h>

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QRegularExpression>

namespace {

// The program and the script are paths where the server runs, not in the
// test's file system: passed on as they are.
const QString Python = QStringLiteral(PYTHON3);
const QString Script = QStringLiteral(UPDATESERVER_SCRIPT);

}  // namespace

QString TestUpdateServer::keyOption()
{
    // Padded with zeros to sixteen hex digits: a key of 0x1f would be passed as
    // 0x000000000000001f.
    return QStringLiteral("0x%1").arg(TarvikConfig::PayloadKey, 16, 16, QLatin1Char('0'));
}

bool TestUpdateServer::start(const QStringList &options)
{
    const QStringList arguments =
        QStringList{Script,
                    QStringLiteral("--key"),
                    keyOption(),
                    QStringLiteral("--root"),
                    TestProcess::hostPath(folder()),
                    QStringLiteral("--record"),
                    TestProcess::hostPath(folder() + QStringLiteral("/record.jsonl"))} +
        options;
    // The white space after the address is part of the match because output can arrive in pieces:
    // without it, a port cut off halfway would already match.
    static const QRegularExpression listening(QStringLiteral("listening on (\\S+)\\s"));
    if (!m_process.start(Python, arguments))
        return false;
    const QRegularExpressionMatch match = m_process.waitForOutput(listening, 15000);
    // On a timeout nothing is captured, so the base address becomes empty and the caller gets
    // false.
    m_base = match.captured(1);
    return match.hasMatch();
}

QString TestUpdateServer::url(const QString &path) const
{
    return m_base + path;
}

bool TestUpdateServer::writeFile(const QString &name, const QByteArray &data) const
{
    const QString path = folder() + QLatin1Char('/') + name;
    // Drops the last part of the path, so for "a/b.bin" the subfolder "a" is made first; open()
    // does not create folders.
    QDir().mkpath(path.section(QLatin1Char('/'), 0, -2));
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(data) == data.size();
}

bool TestUpdateServer::writeFeed(const QString &version, const QString &url,
                                 const QString &sha1) const
{
    // The three values are filled in with one arg() call, so a "%2" inside the version or the url
    // is not replaced in turn. They are not escaped and must already be valid inside XML
    // attributes.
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
        // The line break after the last record leaves an empty piece at the end of the split,
        // which is not a request.
        if (!line.isEmpty())
            requests.append(QJsonDocument::fromJson(line).object());
    }
    return requests;
}

QList<QByteArray> TestUpdateServer::decrypt(const QStringList &texts)
{
    TestProcess process;
    QList<QByteArray> results;
    if (!process.start(Python,
                       {Script, QStringLiteral("--key"), keyOption(), QStringLiteral("--decrypt")}))
        return results;
    // The script gets one text per line, so a text must not contain a line break itself. Closing
    // the channel then gives it the end of its input.
    process.write((texts.join(QLatin1Char('\n')) + QLatin1Char('\n')).toLatin1());
    process.closeWriteChannel();
    if (!process.waitForFinished(15000))
        return results;
    const QList<QByteArray> lines = process.standardOutput().split('\n');
    // Results belong to texts by position. If the script prints fewer lines than it got texts, the
    // list is shorter than the input.
    for (int i = 0; i < texts.size() && i < lines.size(); ++i)
        results.append(lines.at(i).startsWith("ERROR") ? QByteArray()
                                                       : QByteArray::fromBase64(lines.at(i)));
    return results;
}

bool TestUpdateServer::makeCertificate(const QString &folder, QString *certificate, QString *key)
{
    *certificate = folder + QStringLiteral("/cert.pem");
    *key = folder + QStringLiteral("/key.pem");
    // Its progress dots go to the test log (or the process host's).
    TestProcess openssl;
    // The exit code has a meaning only once the process has finished, hence the order of the
    // conditions. The address is also given as subjectAltName, where TLS clients look for it, and
    // -nodes leaves the key without a passphrase.
    return openssl.start(
               QStringLiteral("openssl"),
               {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                QStringLiteral("rsa:2048"), QStringLiteral("-nodes"), QStringLiteral("-days"),
                QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"),
                QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                QStringLiteral("-keyout"), TestProcess::hostPath(*key), QStringLiteral("-out"),
                TestProcess::hostPath(*certificate)}) &&
           openssl.waitForFinished(30000) && openssl.exitCode() == 0;
}

QStringList TestUpdateServer::tlsOptions(const QString &certificate, const QString &key)
{
    return {QStringLiteral("--tls-cert"), TestProcess::hostPath(certificate),
            QStringLiteral("--tls-key"), TestProcess::hostPath(key)};
}
