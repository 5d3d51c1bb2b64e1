#pragma once

#include <QString>
#include <QStringList>

// The log lines that reach the check report, from every thread, as written
// since this object was made. Each message is given as its level and text
// ("DEBUG: Open session"), without the source location, which depends on the
// build type.
class ReportLog
{
public:
    ReportLog();

    QStringList messages() const;
    int count(const QString &message) const;
    // The messages that begin with prefix, in order.
    QStringList matching(const QString &prefix) const;

private:
    int m_start = 0;
};
