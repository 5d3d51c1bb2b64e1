#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

// One dsosim process for a test: started with the given arguments, ready once
// it printed its "listening" line, stopped with SIGTERM (SIGKILL when it does
// not end) at the latest when destroyed. Its standard error goes to the
// test's own.
class DsoSimProcess
{
public:
    DsoSimProcess();
    ~DsoSimProcess();
    DsoSimProcess(const DsoSimProcess &) = delete;
    DsoSimProcess &operator=(const DsoSimProcess &) = delete;

    // Stops a running simulator first, starts dsosim and waits (bounded) until
    // it listens; false with its output logged when it does not.
    bool start(const QStringList &arguments);
    void stop();
    // Sends SIGTERM and returns the exit code; -1 when the process crashed or
    // did not end.
    int terminate();
    // Ends the simulator at once, as a crashing instrument would.
    void kill();
    // Freezes and thaws the simulator, as an instrument that stops answering
    // for a while.
    bool pause();
    bool resume();
    qint64 processId() const { return m_process.processId(); }

private:
    QProcess m_process;
};
