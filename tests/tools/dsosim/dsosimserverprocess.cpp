/*
 * Runs the simulator executable as a child process of a test. Starting collects its standard
 * output until the word "listening" shows up, stopping asks it to end and hands back the exit
 * code, and destruction kills a child that still runs. Each wait has a time bound, so a stuck
 * child cannot hang the test.
 */
#include "dsosimserverprocess.h"

#include <QDeadlineTimer>
#include <QtDebug>

namespace {

constexpr int StartBoundMs = 20000;
constexpr int StopBoundMs = 10000;

}  // namespace

DsosimServerProcess::~DsosimServerProcess()
{
    if (m_process.state() != QProcess::NotRunning) {
        m_process.kill();
        m_process.waitForFinished(StopBoundMs);
    }
}

bool DsosimServerProcess::start(const QStringList &arguments)
{
    m_process.setProgram(QStringLiteral(DSOSIM_PATH));
    m_process.setArguments(arguments);
    m_process.start();
    const QDeadlineTimer deadline(StartBoundMs);
    while (!m_output.contains("listening")) {
        if (m_process.state() == QProcess::NotRunning || deadline.hasExpired() ||
            !m_process.waitForReadyRead(int(qMax<qint64>(deadline.remainingTime(), 1)))) {
            // Output can arrive just as the process ends or the bound passes, so a last read
            // decides before the start counts as failed.
            m_output += m_process.readAllStandardOutput();
            if (m_output.contains("listening"))
                break;
            qWarning().noquote() << "dsosim did not listen:" << arguments.join(' ') << "\n"
                                 << m_output << m_process.readAllStandardError();
            return false;
        }
        m_output += m_process.readAllStandardOutput();
    }
    return true;
}

int DsosimServerProcess::terminate()
{
    m_process.terminate();
    if (!m_process.waitForFinished(StopBoundMs) || m_process.exitStatus() != QProcess::NormalExit)
        return -1;
    return m_process.exitCode();
}
