#pragma once

#include <QStringList>
#include <QtGlobal>

// Collects the messages logged while it lives, for tests that check exact
// log lines. One at a time, logging from the test's own thread.
class LogCapture
{
public:
    LogCapture() : m_previous(qInstallMessageHandler(&LogCapture::handle)) { captured().clear(); }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines() const { return captured(); }

private:
    static QStringList &captured()
    {
        static QStringList messages;
        return messages;
    }
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        captured().append(message);
    }

    QtMessageHandler m_previous;
};
