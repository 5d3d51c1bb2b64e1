#pragma once

#include "tests/common/testprocess.h"

#include <QStringList>

// One dsosim process for a test: started with the given arguments, ready once
// it printed its "listening" line, stopped with SIGTERM (SIGKILL when it does
// not end) at the latest when destroyed. Its standard error goes to the
// test's own (or the process host's, see TestProcess).
class DsoSimProcess
{
public:
    // Stops a running simulator first, starts dsosim and waits (bounded) until
    // it listens; false with its output logged when it does not.
    bool start(const QStringList &arguments);
    void stop() { m_process.stop(); }
    // Sends SIGTERM and returns the exit code; -1 when the process crashed or
    // did not end.
    int terminate() { return m_process.terminate(); }
    // Ends the simulator at once, as a crashing instrument would.
    void kill() { m_process.kill(); }
    // Freezes and thaws the simulator, as an instrument that stops answering
    // for a while.
    bool pause() { return m_process.pause(); }
    bool resume() { return m_process.resume(); }
    qint64 processId() const { return m_process.processId(); }

private:
    TestProcess m_process;
};
