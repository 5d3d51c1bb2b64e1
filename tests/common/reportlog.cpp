/*
 * Reads the check logger's text as lines and shows those after the count noted at construction, so
 * the log must only grow while a ReportLog is in use.
 */
#include "tests/common/reportlog.h"

#include "app/checklogger.h"

#include <QRegularExpression>

namespace {

QStringList reportLines()
{
    const QString text = CheckLogger::instance()->logText();
    // Splitting an empty text would give one empty line and put m_start one too far.
    return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
}

}  // namespace

ReportLog::ReportLog() : m_start(reportLines().size()) {}

QStringList ReportLog::messages() const
{
    // "DEBUG: a.cpp:12 - Open session" becomes "DEBUG: Open session".
    static const QRegularExpression location(QStringLiteral("^([A-Z]+): [^ ]*:\\d+ - "));
    QStringList messages = reportLines().mid(m_start);
    for (QString &message : messages)
        message.replace(location, QStringLiteral("\\1: "));
    return messages;
}

int ReportLog::count(const QString &message) const
{
    return messages().count(message);
}

QStringList ReportLog::matching(const QString &prefix) const
{
    QStringList found;
    for (const QString &message : messages()) {
        if (message.startsWith(prefix))
            found.append(message);
    }
    return found;
}
