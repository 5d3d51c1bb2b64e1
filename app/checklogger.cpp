#include "app/checklogger.h"

#include "app/logtexts.h"
#include "app/toolinfo.h"

#include <QBuffer>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QStandardPaths>
#include <QSysInfo>

#include <cstdio>

namespace {

QString lineFormat(QtMsgType type)
{
    switch (type) {
        case QtWarningMsg:
            return QStringLiteral("WARNING: %1:%2 - %3");
        case QtCriticalMsg:
            return QStringLiteral("CRITICAL: %1:%2 - %3");
        case QtFatalMsg:
            return QStringLiteral("FATAL: %1:%2 - %3");
        default:
            return QStringLiteral("DEBUG: %1:%2 - %3");
    }
}

// Source paths are shown from their last backslash on; forward slashes are kept.
QString sourceFileName(const char *file)
{
    const QString path = QString::fromUtf8(file);
#ifdef Q_OS_WIN
    // Windows reads both as separators, and a build by MinGW keeps the
    // forward slashes of its source tree: the report names the file alone
    // either way, not the folders of the machine that built the program.
    const int separator =
        qMax(path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char('/')));
#else
    const int separator = path.lastIndexOf(QLatin1Char('\\'));
#endif
    return path.mid(separator + 1);
}

// The program's version and the platform it runs on, for support.
QString programMessage()
{
    QString text;
    QDebug(&text) << LogTexts::ProgramVersion << QString::fromLatin1(ToolInfo::Version)
                  << LogTexts::Platform
                  << QStringLiteral("%1, %2, Qt %3")
                         .arg(QSysInfo::prettyProductName(), QSysInfo::currentCpuArchitecture(),
                              QString::fromLatin1(qVersion()));
    return text.trimmed();
}

QString firstFreeReportPath(const QString &folder)
{
    QString path = QStringLiteral("%1/tarvik.rpt").arg(folder);
    const QString base = QFileInfo(path).completeBaseName();
    // All three in one pass: a Desktop path holding "%1" must not take the number.
    // A dangling symbolic link takes its name too: the name looks free, yet the
    // create-only open would refuse it.
    for (qint64 n = 1; QFileInfo::exists(path) || QFileInfo(path).isSymLink(); ++n)
        path = QStringLiteral("%1/%2_%3.rpt").arg(folder, base, QString::number(n));
    return path;
}

}  // namespace

CheckLogger::CheckLogger()
{
    qInstallMessageHandler(&CheckLogger::messageHandler);
    // Not through the handler: it would ask for the logger being made.
    record(QtDebugMsg, QMessageLogContext(), programMessage());
}

CheckLogger *CheckLogger::instance()
{
    // Deliberately never deleted: a message from a static destructor or a
    // worker thread during exit would otherwise reach a destroyed logger.
    static CheckLogger *const logger = new CheckLogger;
    return logger;
}

void CheckLogger::messageHandler(QtMsgType type, const QMessageLogContext &context,
                                 const QString &message)
{
    instance()->record(type, context, message);
}

void CheckLogger::record(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // One substitution for all three, so a "%1" inside a path or a message stays as it is.
    const QString line =
        lineFormat(type).arg(sourceFileName(context.file), QString::number(context.line), message);
    appendLine(line);
    std::fprintf(stdout, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

void CheckLogger::appendLine(const QString &line)
{
    QMutexLocker lock(&m_mutex);
    m_content.lines.append(line);
}

void CheckLogger::addBinaryData(QByteArray data, QString marker)
{
    QMutexLocker lock(&m_mutex);
    m_content.markers.append(marker);
    m_content.blobs.append(data);
}

QString CheckLogger::logText() const
{
    QMutexLocker lock(&m_mutex);
    return m_content.lines.join(QLatin1Char('\n'));
}

ReportContent CheckLogger::snapshot() const
{
    QMutexLocker lock(&m_mutex);
    ReportContent copy = m_content;
    // The copy takes arrays of its own while the lock is held. Were it to share
    // the logger's, it would let go of them after writing, outside the lock;
    // an append on another thread then finds them no longer shared (Qt checks
    // that without ordering) and grows them in place, unordered with the
    // writer's reads. The lines' and blocks' bytes stay shared: nobody changes
    // them.
    copy.lines.detach();
    copy.markers.detach();
    copy.blobs.detach();
    return copy;
}

QByteArray CheckLogger::reportData() const
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    return ReportWriter::write(snapshot(), &buffer) ? buffer.data() : QByteArray();
}

QString CheckLogger::writeReport() const
{
    return writeReport(QStandardPaths::writableLocation(QStandardPaths::DesktopLocation));
}

QString CheckLogger::writeReport(const QString &folder) const
{
    // Without a folder the name would land in the file system's root.
    if (folder.isEmpty())
        return QString();
    const QString path = firstFreeReportPath(folder);
    QFile file(path);
    // NewOnly: a report appearing between the name check and the open is never overwritten.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly))
        return QString();
    // Compressing takes a while: the lock is held only for taking the snapshot,
    // so other threads (and this one) go on logging meanwhile.
    if (!ReportWriter::write(snapshot(), &file) || !file.flush()) {
        // A truncated report cannot be read back; leave none rather than a broken one.
        file.remove();
        return QString();
    }
    file.close();
    return path;
}
