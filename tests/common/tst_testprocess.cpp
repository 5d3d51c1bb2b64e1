/*
 * Tests TestProcess with small python3 scripts and the dsosim simulator: output and input, the
 * ways a program can end, and pausing. These cases run through whichever backend the environment
 * selects. The two cases about the process host itself skip when none is set; one checks that
 * start() fails for programs the host does not allow, the other speaks the host's protocol over a
 * bare socket, since a TestProcess would stop its program properly instead of vanishing.
 */
#include "tests/common/testprocess.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

// TestProcess run as it is, and, with TARVIK_PROCESS_HOST set, through
// tests/common/processhost.py, started by run_with_processhost.sh with
// dsosim and python3 allowed.
class TestTestProcess : public QObject
{
    Q_OBJECT

private slots:
    void readsOutputAndTakesInput();
    void ends_data();
    void ends();
    void pausedProgramDoesNotAnswer();
    void hostRefusesOtherPrograms_data();
    void hostRefusesOtherPrograms();
    void hostEndsChildOfLostClient_data();
    void hostEndsChildOfLostClient();

private:
    static bool startSimulator(TestProcess &process);
};

namespace {

const QString Python = QStringLiteral(PYTHON3);
const QString Address = QStringLiteral("127.0.0.50");
constexpr quint16 SocketPort = 5025;
constexpr int BoundMs = 20000;
// A paused simulator cannot answer at all: this only limits how long the test
// watches for an answer that must not come.
constexpr int QuietMs = 500;

QString processHost()
{
    return qEnvironmentVariable("TARVIK_PROCESS_HOST");
}

// The next message of the process host on socket; empty when none came.
QJsonObject nextMessage(QTcpSocket &socket)
{
    // One read may bring only part of a line, so this waits again until a line feed is there. The
    // bound applies to each wait, not to the whole message.
    while (!socket.canReadLine()) {
        if (!socket.waitForReadyRead(BoundMs))
            return QJsonObject();
    }
    return QJsonDocument::fromJson(socket.readLine()).object();
}

}  // namespace

bool TestTestProcess::startSimulator(TestProcess &process)
{
    // The simulator says this on its standard output; waiting for it lets a test connect right
    // after this returns.
    static const QRegularExpression listening(QStringLiteral("listening"));
    return process.start(QStringLiteral(DSOSIM_PATH),
                         {QStringLiteral("--listen"), Address, QStringLiteral("--portmapper-port"),
                          QStringLiteral("1111"), QStringLiteral("--socket-port"),
                          QString::number(SocketPort)}) &&
           process.waitForOutput(listening, BoundMs).hasMatch();
}

void TestTestProcess::readsOutputAndTakesInput()
{
    TestProcess process;
    // The script flushes "ready" because Python holds back output to a pipe, and the test waits
    // for that line before it writes anything.
    QVERIFY(process.start(Python, {QStringLiteral("-c"),
                                   QStringLiteral("import sys\n"
                                                  "print('ready', flush=True)\n"
                                                  "sys.stdout.write(sys.stdin.read().upper())")}));
    QVERIFY(process.processId() > 0);
    QVERIFY(
        process.waitForOutput(QRegularExpression(QStringLiteral("ready\n")), BoundMs).hasMatch());
    process.write("first line\n");
    process.write("second");
    // sys.stdin.read() returns only at the end of input, so without this the script would never
    // answer or end.
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished(BoundMs));
    // The two writes arrive as one stream: "first line\n" and "second" come back in capitals,
    // after the line read earlier and without a line feed at the end.
    QCOMPARE(process.standardOutput(), QByteArray("ready\nFIRST LINE\nSECOND"));
    QCOMPARE(process.exitCode(), 0);
    QVERIFY(!process.isRunning());
}

void TestTestProcess::ends_data()
{
    QTest::addColumn<QString>("script");  // python3 code; none: the simulator
    QTest::addColumn<QString>("how");     // "exit", "terminate" or "kill"
    QTest::addColumn<int>("exitCode");
    // Blocks for as long as its input stays open, so only a signal ends it in this test.
    const QString waitForInput = QStringLiteral("import sys\nsys.stdin.read()");
    QTest::newRow("exit code") << QStringLiteral("import sys\nsys.exit(3)")
                               << QStringLiteral("exit") << 3;
    QTest::newRow("SIGTERM, handled") << QString() << QStringLiteral("terminate") << 0;
    // Python leaves SIGTERM at its default, so the signal itself ends the script and there is no
    // exit code: -1. The simulator in the row above catches it and exits with 0.
    QTest::newRow("SIGTERM, not handled") << waitForInput << QStringLiteral("terminate") << -1;
    QTest::newRow("SIGKILL") << QString() << QStringLiteral("kill") << -1;
}

void TestTestProcess::ends()
{
    QFETCH(QString, script);
    QFETCH(QString, how);
    QFETCH(int, exitCode);
    TestProcess process;
    if (script.isEmpty())
        QVERIFY(startSimulator(process));
    else
        QVERIFY(process.start(Python, {QStringLiteral("-c"), script}));
    if (how == QLatin1String("exit")) {
        QVERIFY(process.waitForFinished(BoundMs));
        QCOMPARE(process.exitCode(), exitCode);
    } else if (how == QLatin1String("terminate")) {
        QCOMPARE(process.terminate(), exitCode);
    } else {
        process.kill();
        QCOMPARE(process.exitCode(), exitCode);
    }
    QVERIFY(!process.isRunning());
    // With the program gone there is nothing to signal, so pause() must say so.
    QVERIFY(!process.pause());
}

void TestTestProcess::pausedProgramDoesNotAnswer()
{
#ifdef Q_OS_WIN
    if (processHost().isEmpty())
        QSKIP("Windows cannot pause a process");
#endif
    TestProcess simulator;
    QVERIFY(startSimulator(simulator));
    QTcpSocket instrument;
    instrument.connectToHost(Address, SocketPort);
    // Connected before the pause, so that the silence below can only concern the command.
    QVERIFY(instrument.waitForConnected(BoundMs));
    QVERIFY(simulator.pause());
    // The system accepts the bytes for the paused simulator and keeps them. The command is
    // therefore answered after resume() without being sent again.
    instrument.write("*OPC?\n");
    QVERIFY(!instrument.waitForReadyRead(QuietMs));
    QVERIFY(simulator.resume());
    while (!instrument.canReadLine())
        QVERIFY(instrument.waitForReadyRead(BoundMs));
    QCOMPARE(instrument.readLine(), QByteArray("1\n"));
    QCOMPARE(simulator.terminate(), 0);
}

void TestTestProcess::hostRefusesOtherPrograms_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("firstArgument");
    QTest::addColumn<QString>("reason");
    const QString code = QStringLiteral("-c");
    const QString refused = QStringLiteral("is not allowed here");
    QTest::newRow("absolute path") << QStringLiteral("/bin/sh") << code << refused;
    QTest::newRow("name on PATH") << QStringLiteral("sh") << code << refused;
    // The literals join to a path that begins with the allowed program but leads to its neighbour:
    // with /usr/bin/python3 it would be /usr/bin/python3/../sh. Comparing only the beginning would
    // let it through.
    QTest::newRow("allowed path and ..") << QStringLiteral(PYTHON3 "/../sh") << code << refused;
    QTest::newRow("relative path")
        << QStringLiteral("bin/python3") << code << QStringLiteral("give an absolute path");
    // python3 is allowed with "-c" only.
    QTest::newRow("allowed program, other arguments")
        << QStringLiteral(PYTHON3) << QStringLiteral("-m") << refused;
}

void TestTestProcess::hostRefusesOtherPrograms()
{
    QFETCH(QString, program);
    QFETCH(QString, firstArgument);
    QFETCH(QString, reason);
    if (processHost().isEmpty())
        QSKIP("no process host");
    TestProcess process;
    // The test also fails when no such warning comes, so this checks the reason the host gives.
    // The reason is plain text, hence the escape, and may stand anywhere in the message.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression(QRegularExpression::escape(reason)));
    // "sh -c true" is a valid command, so a host that failed to refuse it would really start it,
    // and start() would return true.
    QVERIFY(!process.start(program, {firstArgument, QStringLiteral("true")}));
    QVERIFY(!process.isRunning());
}

void TestTestProcess::hostEndsChildOfLostClient_data()
{
    QTest::addColumn<QString>("onTerm");  // the child's handler of SIGTERM
    QTest::addColumn<bool>("paused");
    QTest::newRow("running") << QStringLiteral("SIG_DFL") << false;
    // A stopped process does not act on SIGTERM until it is continued, so the host has to do more
    // than send that signal.
    QTest::newRow("paused") << QStringLiteral("SIG_DFL") << true;
    // SIGTERM alone cannot end this child.
    QTest::newRow("ignoring SIGTERM") << QStringLiteral("SIG_IGN") << false;
}

// The child connects to the test once its handler is set, so the test sees it
// end as its connection closing; the client speaks the host's protocol itself
// to drop its connection while the child runs.
void TestTestProcess::hostEndsChildOfLostClient()
{
    QFETCH(QString, onTerm);
    QFETCH(bool, paused);
    const QString host = processHost();
    if (host.isEmpty())
        QSKIP("no process host");
    QTcpServer watcher;
    // Without a port given, the system picks a free one, which the script gets as %2.
    QVERIFY(watcher.listen(QHostAddress::LocalHost));
    const QString script = QStringLiteral(
                               "import signal, socket, sys\n"
                               "signal.signal(signal.SIGTERM, signal.%1)\n"
                               "watched = socket.create_connection(('127.0.0.1', %2))\n"
                               "sys.stdin.read()\n")
                               .arg(onTerm)
                               .arg(watcher.serverPort());

    QTcpSocket client;
    client.connectToHost(host.section(QLatin1Char(':'), 0, -2),
                         host.section(QLatin1Char(':'), -1).toUShort());
    QVERIFY(client.waitForConnected(BoundMs));
    const QJsonObject request{
        {QStringLiteral("program"), Python},
        {QStringLiteral("arguments"), QJsonArray{QStringLiteral("-c"), script}}};
    client.write(QJsonDocument(request).toJson(QJsonDocument::Compact) + '\n');
    QCOMPARE(nextMessage(client).value(QStringLiteral("event")).toString(),
             QStringLiteral("started"));
    QVERIFY(watcher.waitForNewConnection(BoundMs));
    // The socket belongs to watcher and goes with it.
    QTcpSocket *child = watcher.nextPendingConnection();
    if (paused) {
        client.write(R"({"op": "signal", "name": "STOP"})"
                     "\n");
        // Waits for the answer, so that the child is already stopped when the connection drops.
        QCOMPARE(nextMessage(client).value(QStringLiteral("ok")).toBool(), true);
    }

    // Closes the connection at once, with no word to the host about the child, as a test that
    // crashed would.
    client.abort();
    // The system closes the child's socket when the process ends, whatever ended it.
    QVERIFY(child->waitForDisconnected(BoundMs));
}

// Runs with a QCoreApplication, so the test needs no display.
QTEST_GUILESS_MAIN(TestTestProcess)
#include "tst_testprocess.moc"
