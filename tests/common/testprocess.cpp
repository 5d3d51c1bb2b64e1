/*
 * Runs a helper program behind one of two backends: a QProcess, or a connection to a process host
 * that exchanges one JSON object per line. A backend serves a single start, so start() stops the
 * old program and then replaces the backend. No event loop is needed: output, the program's end
 * and the host's messages are taken in while a method blocks. waitUntil() is the loop under
 * TestProcess's own waits and moves output from the backend into m_output, where patterns are
 * matched.
 */
#include "testprocess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QtDebug>

#include <optional>
#include <utility>

#ifdef Q_OS_WIN
#include <windows.h>
#else
#include <signal.h>
#endif

namespace {

constexpr char HostVariable[] = "TARVIK_PROCESS_HOST";
constexpr int StartBoundMs = 20000;
// Applies to each signal by itself: stop() may wait this long after SIGTERM and once more after
// SIGKILL.
constexpr int StopBoundMs = 10000;
// How long the process host may take to answer a request or a signal.
constexpr int HostAnswerBoundMs = 20000;

}  // namespace

// Where the program runs. Each backend serves one start.
class TestProcess::Backend
{
public:
    virtual ~Backend() = default;
    virtual bool start(const QString &program, const QStringList &arguments) = 0;
    virtual void write(const QByteArray &data) = 0;
    virtual void closeWriteChannel() = 0;
    // True once the program got the signal.
    virtual bool signal(Signal signal) = 0;
    // Returns when more output came, the program ended, or msecs passed.
    virtual void waitForNews(int msecs) = 0;
    // Hands over the output that came since the last call and forgets it; the caller has to
    // collect the pieces.
    virtual QByteArray takeOutput() = 0;
    virtual bool isRunning() const = 0;
    virtual int exitCode() const = 0;
    virtual qint64 processId() const = 0;
};

namespace {

// Freezes (SIGSTOP) or thaws (SIGCONT) a process; Windows has no such thing.
bool freeze(qint64 pid, bool frozen)
{
#ifdef Q_OS_WIN
    Q_UNUSED(pid)
    Q_UNUSED(frozen)
    return false;
#else
    // kill() takes 0 or a negative number as a process group, 0 being the test's own, so a program
    // without a process id must not get that far.
    return pid > 0 && ::kill(pid_t(pid), frozen ? SIGSTOP : SIGCONT) == 0;
#endif
}

// The program as a child of the test.
class LocalBackend : public TestProcess::Backend
{
public:
    LocalBackend()
    {
        m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        QObject::connect(&m_process, qOverload<int, QProcess::ExitStatus>(&QProcess::finished),
                         [this](int code, QProcess::ExitStatus status) {
                             // After a crash or a signal QProcess gives no meaningful code, so -1
                             // stands for such an end, as it does before any end.
                             m_exitCode = status == QProcess::NormalExit ? code : -1;
                         });
    }

    bool start(const QString &program, const QStringList &arguments) override
    {
        m_process.start(program, arguments);
        if (m_process.waitForStarted(StartBoundMs))
            return true;
        qWarning().noquote() << "TestProcess: cannot start" << program << m_process.errorString();
        return false;
    }
    void write(const QByteArray &data) override { m_process.write(data); }
    void closeWriteChannel() override { m_process.closeWriteChannel(); }

    bool signal(TestProcess::Signal signal) override
    {
        if (!isRunning())
            return false;
        switch (signal) {
            case TestProcess::Signal::Term:
                m_process.terminate();
                return true;
            case TestProcess::Signal::Kill:
                m_process.kill();
                return true;
            case TestProcess::Signal::Stop:
                return freeze(m_process.processId(), true);
            case TestProcess::Signal::Cont:
                return freeze(m_process.processId(), false);
        }
        return false;
    }

    // Also returns early when the program ends. QProcess emits finished() from within this call,
    // which sets m_exitCode without an event loop.
    void waitForNews(int msecs) override { m_process.waitForReadyRead(msecs); }
    QByteArray takeOutput() override { return m_process.readAllStandardOutput(); }
    bool isRunning() const override { return m_process.state() != QProcess::NotRunning; }
    int exitCode() const override { return m_exitCode; }
    qint64 processId() const override { return m_process.processId(); }

private:
    QProcess m_process;
    int m_exitCode = -1;
};

// The program as a child of tests/common/processhost.py, driven through one
// connection in the protocol described there.
class HostBackend : public TestProcess::Backend
{
public:
    explicit HostBackend(const QString &address) : m_address(address) {}

    bool start(const QString &program, const QStringList &arguments) override
    {
        const int colon = m_address.lastIndexOf(QLatin1Char(':'));
        m_socket.connectToHost(m_address.left(colon), m_address.mid(colon + 1).toUShort());
        if (!m_socket.waitForConnected(StartBoundMs)) {
            qWarning().noquote() << "TestProcess: no process host at" << m_address
                                 << m_socket.errorString();
            return false;
        }
        send({{QStringLiteral("program"), program},
              {QStringLiteral("arguments"), QJsonArray::fromStringList(arguments)}});
        // Only a "started" message sets m_pid. After a refusal it stays 0, and the wait lasts
        // until the host closes the connection or the bound passes.
        waitFor([this] { return m_pid > 0; });
        return m_pid > 0;
    }

    void write(const QByteArray &data) override
    {
        // JSON strings hold text, not arbitrary bytes, so the data travels as base64 in both
        // directions.
        send({{QStringLiteral("op"), QStringLiteral("stdin")},
              {QStringLiteral("data"), QString::fromLatin1(data.toBase64())}});
    }

    void closeWriteChannel() override
    {
        send({{QStringLiteral("op"), QStringLiteral("closeStdin")}});
    }

    bool signal(TestProcess::Signal signal) override
    {
        if (!m_running)
            return false;
        // Indexed by the value of Signal, so the order must be that of the enum: Stop is 2 and
        // gives "STOP".
        static const QString names[] = {QStringLiteral("TERM"), QStringLiteral("KILL"),
                                        QStringLiteral("STOP"), QStringLiteral("CONT")};
        // Forgets the answer to an earlier signal, which would otherwise end the wait below at
        // once.
        m_acknowledged.reset();
        send({{QStringLiteral("op"), QStringLiteral("signal")},
              {QStringLiteral("name"), names[int(signal)]}});
        // The host answers once the signal is sent: a paused program is
        // paused when pause() returns, as with a local one.
        waitFor([this] { return m_acknowledged.has_value(); });
        // No answer in time, or a lost connection, counts as a signal not sent.
        return m_acknowledged.value_or(false);
    }

    void waitForNews(int msecs) override
    {
        // A line already in the buffer does not announce itself again: waiting for more data first
        // could use up msecs with news at hand.
        if (!m_socket.canReadLine())
            m_socket.waitForReadyRead(msecs);
        while (m_socket.canReadLine())
            handle(QJsonDocument::fromJson(m_socket.readLine()).object());
        // Checked after the buffered lines, so that a "finished" message followed by the host
        // closing the connection counts as a normal end. A connection lost without one leaves the
        // exit code at -1.
        if (m_running && m_socket.state() != QAbstractSocket::ConnectedState) {
            qWarning() << "TestProcess: the process host dropped the connection";
            m_running = false;
        }
    }

    QByteArray takeOutput() override { return std::exchange(m_output, QByteArray()); }
    bool isRunning() const override { return m_running; }
    int exitCode() const override { return m_exitCode; }
    qint64 processId() const override { return m_pid; }

private:
    void send(const QJsonObject &message)
    {
        // The compact form contains no line breaks, so the line feed marks the end of the message.
        m_socket.write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
        m_socket.flush();
    }

    // Handles the host's messages until done() or the connection ends, bounded.
    void waitFor(const std::function<bool()> &done)
    {
        const QDeadlineTimer deadline(HostAnswerBoundMs);
        while (!done() && m_socket.state() == QAbstractSocket::ConnectedState &&
               !deadline.hasExpired())
            waitForNews(int(deadline.remainingTime()));
    }

    void handle(const QJsonObject &message)
    {
        const QString event = message.value(QStringLiteral("event")).toString();
        if (event == QLatin1String("started")) {
            m_pid = qint64(message.value(QStringLiteral("pid")).toDouble());
            m_running = true;
        } else if (event == QLatin1String("output")) {
            m_output +=
                QByteArray::fromBase64(message.value(QStringLiteral("data")).toString().toLatin1());
        } else if (event == QLatin1String("signalled")) {
            m_acknowledged = message.value(QStringLiteral("ok")).toBool();
        } else if (event == QLatin1String("finished")) {
            // A code that is missing or not a whole number becomes -1, as for a program ended by a
            // signal.
            m_exitCode = message.value(QStringLiteral("exitCode")).toInt(-1);
            m_running = false;
        } else {
            // Any other event is taken as the host's complaint, and the program as not running,
            // which ends the waits in waitUntil().
            qWarning().noquote() << "TestProcess: the process host says:"
                                 << message.value(QStringLiteral("message")).toString();
            m_running = false;
        }
    }

    const QString m_address;
    QTcpSocket m_socket;
    QByteArray m_output;
    qint64 m_pid = 0;
    bool m_running = false;
    int m_exitCode = -1;
    std::optional<bool> m_acknowledged;
};

// Reads the variable at each call, so a change to it takes effect with the next start().
std::unique_ptr<TestProcess::Backend> makeBackend()
{
    const QString host = qEnvironmentVariable(HostVariable);
    if (host.isEmpty())
        return std::make_unique<LocalBackend>();
    return std::make_unique<HostBackend>(host);
}

}  // namespace

// There is a backend from the beginning, so isRunning(), stop() and the others work before the
// first start().
TestProcess::TestProcess() : m_backend(makeBackend()) {}

TestProcess::~TestProcess()
{
    stop();
}

bool TestProcess::start(const QString &program, const QStringList &arguments)
{
    stop();
    m_backend = makeBackend();
    // Cleared after stop(), whose wait may still have added the old program's last output.
    m_output.clear();
    return m_backend->start(program, arguments);
}

QRegularExpressionMatch TestProcess::waitForOutput(const QRegularExpression &pattern, int msecs)
{
    QRegularExpressionMatch match;
    waitUntil(
        [&] {
            // Matches against all output since start(), not just the new part: a text split over
            // two reads is found, and one that came before this call matches at once.
            match = pattern.match(QString::fromUtf8(m_output));
            return match.hasMatch();
        },
        msecs);
    return match;
}

void TestProcess::write(const QByteArray &data)
{
    m_backend->write(data);
}

void TestProcess::closeWriteChannel()
{
    m_backend->closeWriteChannel();
}

bool TestProcess::waitForFinished(int msecs)
{
    return waitUntil([this] { return !m_backend->isRunning(); }, msecs);
}

int TestProcess::exitCode() const
{
    return m_backend->exitCode();
}

int TestProcess::terminate()
{
    m_backend->signal(Signal::Term);
    // For a program that has already ended, no signal is sent and the wait returns at once with
    // the code of that end. -1 may also mean that it is still running after the bound.
    return waitForFinished(StopBoundMs) ? exitCode() : -1;
}

void TestProcess::kill()
{
    if (m_backend->signal(Signal::Kill))
        waitForFinished(StopBoundMs);
}

bool TestProcess::pause()
{
    return m_backend->signal(Signal::Stop);
}

bool TestProcess::resume()
{
    return m_backend->signal(Signal::Cont);
}

void TestProcess::stop()
{
    if (!isRunning())
        return;
    // A paused program does not act on SIGTERM until it is continued, and would run into the
    // bound. For one that is not paused, SIGCONT changes nothing.
    resume();
    m_backend->signal(Signal::Term);
    if (!waitForFinished(StopBoundMs))
        kill();
}

bool TestProcess::isRunning() const
{
    return m_backend->isRunning();
}

qint64 TestProcess::processId() const
{
    return m_backend->processId();
}

bool TestProcess::waitUntil(const std::function<bool()> &done, int msecs)
{
    const QDeadlineTimer deadline(msecs);
    for (;;) {
        // Output is taken before the program is checked, so what it wrote just before its end
        // still reaches done() and m_output. done() is asked at least once, even when msecs is 0.
        m_output += m_backend->takeOutput();
        if (done())
            return true;
        if (!m_backend->isRunning() || deadline.hasExpired())
            return false;
        m_backend->waitForNews(int(deadline.remainingTime()));
    }
}

QString TestProcess::hostPath(const QString &localPath)
{
#ifdef Q_OS_WIN
    // Wine's kernel32 alone has this function: on Windows itself, and without
    // a host, the program sees the test's own paths.
    using UnixFileName = char *(CDECL *)(const WCHAR *);
    const FARPROC found =
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name");
    if (qEnvironmentVariableIsEmpty(HostVariable) || !found)
        return localPath;
    // The step through void (*)() keeps compilers from warning about a cast between unlike
    // function types.
    const auto unixFileName = reinterpret_cast<UnixFileName>(reinterpret_cast<void (*)()>(found));
    const std::wstring windowsPath = QDir::toNativeSeparators(localPath).toStdWString();
    char *unixPath = unixFileName(windowsPath.c_str());
    if (!unixPath)
        return localPath;
    // Copied before the buffer goes back to the process heap, which it came from.
    const QString path = QString::fromUtf8(unixPath);
    HeapFree(GetProcessHeap(), 0, unixPath);
    return path;
#else
    return localPath;
#endif
}
