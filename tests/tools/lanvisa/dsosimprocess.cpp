/*
 * Runs the simulator as a child process, with start() blocking until its output shows that it
 * listens, and with signals to freeze, thaw and end it.
 */
#include "dsosimprocess.h"

#include <QDebug>
#include <QElapsedTimer>

#include <signal.h>

DsoSimProcess::~DsoSimProcess()
{
    stop();
}

bool DsoSimProcess::start(const QStringList &arguments)
{
    m_process.setProcessChannelMode(QProcess::MergedChannels);
    m_process.start(QStringLiteral(DSOSIM_PATH), arguments);
    if (!m_process.waitForStarted(10000)) {
        qWarning() << "dsosim did not start:" << m_process.errorString();
        return false;
    }
    QByteArray output;
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 15000 && m_process.state() == QProcess::Running) {
        m_process.waitForReadyRead(200);
        // Output gathers across reads, so the word is found even when two reads split it.
        output += m_process.readAll();
        if (output.contains("listening")) {
            return true;
        }
    }
    qWarning() << "dsosim is not listening:" << output;
    return false;
}

void DsoSimProcess::stop()
{
    if (m_process.state() != QProcess::NotRunning) {
        // A process frozen by pause() acts on SIGTERM only once it continues, so without this the
        // wait below would use up its 10 seconds before the kill.
        resume();
        m_process.terminate();
        if (!m_process.waitForFinished(10000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }
}

void DsoSimProcess::kill()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(5000);
    }
}

bool DsoSimProcess::pause()
{
    return m_process.processId() > 0 && ::kill(pid_t(m_process.processId()), SIGSTOP) == 0;
}

bool DsoSimProcess::resume()
{
    return m_process.processId() > 0 && ::kill(pid_t(m_process.processId()), SIGCONT) == 0;
}
