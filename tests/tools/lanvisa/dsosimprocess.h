#pragma once

#include <QProcess>
#include <QStringList>

// One dsosim process for a test: started with the given arguments, ready once
// it printed its "listening" line, stopped with SIGTERM when destroyed.
class DsoSimProcess
{
public:
    DsoSimProcess() = default;
    ~DsoSimProcess();
    DsoSimProcess(const DsoSimProcess &) = delete;
    DsoSimProcess &operator=(const DsoSimProcess &) = delete;

    // Starts dsosim and waits (bounded) until it listens; false with its output
    // logged when it does not.
    bool start(const QStringList &arguments);
    void stop();
    // Ends the simulator at once, as a crashing instrument would.
    void kill();
    // Freezes and thaws the simulator, as an instrument that stops answering
    // for a while.
    bool pause();
    bool resume();

private:
    QProcess m_process;
};
