#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

// The dsosim executable under test: started with arguments, ready once it
// printed its "listening" line, asked to stop with SIGTERM.
class DsosimServerProcess
{
public:
    DsosimServerProcess() = default;
    ~DsosimServerProcess();
    DsosimServerProcess(const DsosimServerProcess &) = delete;
    DsosimServerProcess &operator=(const DsosimServerProcess &) = delete;

    // False (with the process output in the test log) when it does not
    // listen within a generous bound.
    bool start(const QStringList &arguments);
    // Sends SIGTERM and returns the exit code; -1 when the process crashed
    // or did not end.
    int terminate();
    QByteArray standardOutput() const { return m_output; }

private:
    QProcess m_process;
    QByteArray m_output;
};
