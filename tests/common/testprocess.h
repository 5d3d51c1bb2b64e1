#pragma once

#include <QByteArray>
#include <QRegularExpressionMatch>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>

class QRegularExpression;

// A helper program of a test (a simulator, a server, a tool), run with
// QProcess, or through tests/common/processhost.py when TARVIK_PROCESS_HOST
// names one ("127.0.0.1:7700"): a Windows test under Wine can start a Linux
// program but can neither read its output nor signal it. The program's
// standard error goes to the test's own, or to the host's. A running program
// is stopped (SIGCONT, SIGTERM, SIGKILL when it does not end) when destroyed.
class TestProcess
{
public:
    enum class Signal { Term, Kill, Stop, Cont };
    class Backend;

    TestProcess();
    ~TestProcess();
    TestProcess(const TestProcess &) = delete;
    TestProcess &operator=(const TestProcess &) = delete;

    // Stops a running program first; true once the new one runs. Through the
    // host, program is a path there or a name on its PATH.
    bool start(const QString &program, const QStringList &arguments);
    // Waits (bounded) until the standard output read so far matches pattern;
    // no match when the program ends or the bound passes first.
    QRegularExpressionMatch waitForOutput(const QRegularExpression &pattern, int msecs);
    // Everything the program wrote to its standard output and was read so far.
    QByteArray standardOutput() const { return m_output; }
    void write(const QByteArray &data);
    void closeWriteChannel();

    bool waitForFinished(int msecs);
    // The code it exited with; -1 while it runs, or when a signal ended it.
    int exitCode() const;
    // SIGTERM and the exit code (see exitCode) once it ended, within a bound.
    int terminate();
    // Ends it at once, as a crash would, and waits for that (bounded).
    void kill();
    // Freezes and thaws it, as a program that stops answering for a while.
    // False when the program does not run or the platform cannot (Windows).
    bool pause();
    bool resume();
    // SIGCONT, SIGTERM, and SIGKILL when it does not end in time.
    void stop();

    bool isRunning() const;
    qint64 processId() const;

    // A path of this test's file system as the program sees it: the Linux
    // path of a Windows one when a process host runs the program from Wine.
    static QString hostPath(const QString &localPath);

private:
    // Reads output until done() holds, the program ends or msecs pass.
    bool waitUntil(const std::function<bool()> &done, int msecs);

    std::unique_ptr<Backend> m_backend;
    QByteArray m_output;
};
