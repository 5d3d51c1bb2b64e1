#include "dsosimprocess.h"

#include <QDeadlineTimer>
#include <QtDebug>

#include <signal.h>

namespace {

constexpr int StartBoundMs = 20000;
constexpr int StopBoundMs = 10000;

}  // namespace

DsoSimProcess::DsoSimProcess()
{
    // The simulator's complaints land in the test log as they come and never
    // fill a pipe no one reads.
    m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
}

DsoSimProcess::~DsoSimProcess()
{
    stop();
}

bool DsoSimProcess::start(const QStringList &arguments)
{
    stop();
    m_process.start(QStringLiteral(DSOSIM_PATH), arguments);
    QByteArray output;
    const QDeadlineTimer deadline(StartBoundMs);
    while (!output.contains("listening")) {
        if (m_process.state() == QProcess::NotRunning || deadline.hasExpired()) {
            qWarning().noquote() << "dsosim did not listen:" << arguments.join(' ') << "\n"
                                 << output;
            return false;
        }
        m_process.waitForReadyRead(100);
        output += m_process.readAllStandardOutput();
    }
    return true;
}

void DsoSimProcess::stop()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    resume();
    m_process.terminate();
    if (!m_process.waitForFinished(StopBoundMs))
        kill();
}

int DsoSimProcess::terminate()
{
    m_process.terminate();
    if (!m_process.waitForFinished(StopBoundMs) || m_process.exitStatus() != QProcess::NormalExit)
        return -1;
    return m_process.exitCode();
}

void DsoSimProcess::kill()
{
    if (m_process.state() == QProcess::NotRunning)
        return;
    m_process.kill();
    m_process.waitForFinished(StopBoundMs);
}

bool DsoSimProcess::pause()
{
    return m_process.processId() > 0 && ::kill(pid_t(m_process.processId()), SIGSTOP) == 0;
}

bool DsoSimProcess::resume()
{
    return m_process.processId() > 0 && ::kill(pid_t(m_process.processId()), SIGCONT) == 0;
}
