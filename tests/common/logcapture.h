#pragma once

#include <QMutex>
#include <QMutexLocker>
#include <QStringList>
#include <QtGlobal>

// Collects the messages logged while it lives, for tests that check exact
// log lines. One at a time; messages may come from any thread, as requests
// log on their worker threads.
class LogCapture
{
public:
    LogCapture() : m_previous(qInstallMessageHandler(&LogCapture::handle))
    {
        Captured &captured = LogCapture::captured();
        QMutexLocker lock(&captured.mutex);
        captured.messages.clear();
    }
    ~LogCapture() { qInstallMessageHandler(m_previous); }
    LogCapture(const LogCapture &) = delete;
    LogCapture &operator=(const LogCapture &) = delete;

    QStringList lines() const
    {
        Captured &captured = LogCapture::captured();
        QMutexLocker lock(&captured.mutex);
        // A list of its own, made under the lock: a shared one would be let go
        // outside it, and the next append would grow the array in place
        // unordered with this thread's reads.
        QStringList copy = captured.messages;
        copy.detach();
        return copy;
    }

private:
    struct Captured
    {
        QMutex mutex;
        QStringList messages;
    };

    static Captured &captured()
    {
        static Captured captured;
        return captured;
    }
    static void handle(QtMsgType, const QMessageLogContext &, const QString &message)
    {
        Captured &captured = LogCapture::captured();
        QMutexLocker lock(&captured.mutex);
        captured.messages.append(message);
    }

    QtMessageHandler m_previous;
};
