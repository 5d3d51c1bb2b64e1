#include "tests/common/hostileserver.h"
#include "tests/common/instrumenttestbed.h"
#include "tests/common/reportlog.h"

#include "app/checklogger.h"
#include "script/boundedscriptengine.h"
#include "script/scriptevaluation.h"
#include "script/visajsbytearray.h"
#include "script/visajsbytearraystatic.h"
#include "visa/visadevice.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTest>
#include <QtConcurrent>

#include <chrono>

// The bounds of a request's scripts: a script that runs too long, or whose
// byte arrays would hold too much together, is stopped with a warning that
// says why; one that gives its bytes back in time goes on, and one whose
// transfer was under way when its time ran out hands back what it brought.
class TestBoundedScriptEngine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void stopsAfterItsBound();
    void arraySum_data();
    void arraySum();
    void largeWaveformHeldOnce();
    void transferUnderWayAtTheBound_data();
    void transferUnderWayAtTheBound();

private:
    InstrumentTestBed m_bed;
};

namespace {

const QString SumExceeded = QStringLiteral(
    "WARNING: Scripts stopped: their byte arrays would hold more than 268435456 bytes in all");
const QString LateAddress = QStringLiteral("127.0.0.150");
const QString LateInstrument = QStringLiteral("TCPIP0::127.0.0.150::INSTR");
constexpr int EventBoundMs = 30000;

void installByteArrays(QJSEngine &engine)
{
    engine.globalObject().setProperty(QStringLiteral("QByteArray"),
                                      engine.newQObject(new VisaJsByteArrayStatic(&engine)));
}

}  // namespace

void TestBoundedScriptEngine::initTestCase()
{
    CheckLogger::instance();
    QVERIFY(m_bed.configure());
}

void TestBoundedScriptEngine::stopsAfterItsBound()
{
    BoundedScriptEngine engine(std::chrono::milliseconds(100));
    ReportLog log;
    QVERIFY(engine.evaluate(QStringLiteral("for (;;) {}")).isError());
    QVERIFY(engine.stopped());
    QCOMPARE(
        log.matching(QStringLiteral("WARNING: Scripts stopped")),
        QStringList{QStringLiteral("WARNING: Scripts stopped: they ran for longer than 100 ms")});
}

void TestBoundedScriptEngine::arraySum_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<bool>("stopped");

    QTest::newRow("new arrays")
        << "for (;;) { var a = QByteArray.createByteArray(); a.resize(64 << 20); }" << true;
    QTest::newRow("copies") << "var a = QByteArray.createByteArray();\n"
                               "a.resize(100 << 20);\n"
                               "for (;;) a = a.mid(1);"
                            << true;
    // Copies that share their source's buffer hold no memory of their own.
    QTest::newRow("shared copies") << "var a = QByteArray.number(7).repeated(100 << 20);\n"
                                      "var copies = [a.trimmed(), a.mid(0), a.left(a.size()),\n"
                                      "              a.right(a.size())];\n"
                                      "for (var i = 0; i < 20; ++i) copies.push(a.mid(0));\n"
                                      "copies.length;"
                                   << false;
    // Reserved room is memory held, though the arrays stay empty.
    QTest::newRow("reserved") << "var arrays = [];\n"
                                 "for (var i = 0; i < 8; ++i) {\n"
                                 "    var a = QByteArray.createByteArray();\n"
                                 "    a.reserve(64 << 20);\n"
                                 "    arrays.push(a);\n"
                                 "}"
                              << true;
    QTest::newRow("reserved again") << "var a = QByteArray.createByteArray();\n"
                                       "for (var i = 0; i < 8; ++i) a.reserve(200 << 20);\n"
                                       "a.size();"
                                    << false;
    // Room is held until it is squeezed out.
    const struct
    {
        const char *name;
        const char *squeeze;
        bool stopped;
    } room[] = {{"room kept", "", true}, {"room squeezed out", "a.squeeze();\n", false}};
    for (const auto &row : room) {
        QTest::newRow(row.name) << QStringLiteral(
                                       "var a = QByteArray.createByteArray();\n"
                                       "a.resize(200 << 20);\n"
                                       "a.truncate(10);\n"
                                       "%1"
                                       "var b = QByteArray.createByteArray();\n"
                                       "b.resize(200 << 20);\n"
                                       "b.size();")
                                       .arg(QLatin1String(row.squeeze))
                                << row.stopped;
    }
    // A shared buffer changed in place takes one of its own.
    QTest::newRow("shared copy changed") << "var a = QByteArray.number(7).repeated(100 << 20);\n"
                                            "var b = a.mid(0);\n"
                                            "var c = a.mid(0);\n"
                                            "b.chop(1);\n"
                                            "c.chop(1);"
                                         << true;
    // The last 4 MiB go beyond the sum by each member that grows an array.
    for (const char *growth : {"append(chunk)", "prepend(chunk)", "push_back(chunk)",
                               "push_front(chunk)", "insert(0, chunk)", "resize(8 << 20)"}) {
        QTest::newRow(growth) << QStringLiteral(
                                     "var bulk = QByteArray.createByteArray();\n"
                                     "bulk.resize(250 << 20);\n"
                                     "var chunk = QByteArray.createByteArray();\n"
                                     "chunk.resize(4 << 20);\n"
                                     "chunk.%1;")
                                     .arg(QLatin1String(growth))
                              << true;
    }
    QTest::newRow("bytes given back") << "var a = QByteArray.createByteArray();\n"
                                         "for (var i = 0; i < 3; ++i) {\n"
                                         "    a.resize(200 << 20);\n"
                                         "    a.chop(50 << 20);\n"
                                         "    a.truncate(100 << 20);\n"
                                         "    a.remove(50 << 20, 50 << 20);\n"
                                         "    a.clear();\n"
                                         "}\n"
                                         "a.size();"
                                      << false;
}

void TestBoundedScriptEngine::arraySum()
{
    QFETCH(QString, script);
    QFETCH(bool, stopped);
    BoundedScriptEngine engine;
    installByteArrays(engine);
    ReportLog log;
    const QJSValue value = engine.evaluate(script);

    QCOMPARE(engine.stopped(), stopped);
    QCOMPARE(value.isError(), stopped);
    QCOMPARE(log.count(SumExceeded), stopped ? 1 : 0);
}

// The rs_rtb-rtm script takes the quotes and line end off a 200 MiB CSV
// waveform without a copy, so the request holds its answer once and stays
// within the sum.
void TestBoundedScriptEngine::largeWaveformHeldOnce()
{
    BoundedScriptEngine engine;
    installByteArrays(engine);
    // A DSO that answers with a quoted CSV text of 200 MiB.
    QVERIFY(!engine
                 .evaluate(
                     QStringLiteral("var VISA = {\n"
                                    "    write: function () {},\n"
                                    "    read: function () {\n"
                                    "        var pair = QByteArray.createByteArray();\n"
                                    "        pair.append(\"1,\");\n"
                                    "        var chunk = pair.repeated(1 << 20);\n"
                                    "        var answer = QByteArray.createByteArray();\n"
                                    "        answer.reserve((200 << 20) + 3);\n"
                                    "        answer.append(\"\\\"\");\n"
                                    "        for (var i = 0; i < 100; ++i) answer.append(chunk);\n"
                                    "        answer.append(\"\\\"\\n\");\n"
                                    "        return answer;\n"
                                    "    }\n"
                                    "};"))
                 .isError());
    QJSValue driver;
    QVERIFY(ScriptEvaluation::evaluate(engine,
                                       ScriptEvaluation::read(ScriptEvaluation::CoreApiPath),
                                       ScriptEvaluation::CoreApiPath));
    QVERIFY(ScriptEvaluation::evaluate(
        engine, ScriptEvaluation::read(QStringLiteral(":/devices/rs_rtb-rtm.js")), QString(),
        &driver));
    ReportLog log;
    const QJSValue value = driver.property(QStringLiteral("get_waveform")).call({1});

    QVERIFY(!engine.stopped());
    QCOMPARE(log.count(SumExceeded), 0);
    const VisaJsByteArray *waveform = VisaJsByteArray::fromScriptValue(value);
    QVERIFY(waveform);
    QCOMPARE(waveform->bytes().size(), 200 << 20);
    QVERIFY(waveform->bytes().startsWith("1,1,"));
    QVERIFY(waveform->bytes().endsWith("1,1,"));
}

void TestBoundedScriptEngine::transferUnderWayAtTheBound_data()
{
    QTest::addColumn<QString>("after");
    QTest::addColumn<bool>("returns");

    QTest::newRow("returns what it read") << "VISA.write(\"LATER\");\n"
                                             "VISA.read();\n"
                                             "return answer;"
                                          << true;
    QTest::newRow("goes on after what it read") << "for (;;) VISA.write(\"LATER\");" << false;
}

// A read under way when the bound passes ends on its own. The calls after it
// fail at once; a script that returns then hands back what it read, one that
// goes on is stopped.
void TestBoundedScriptEngine::transferUnderWayAtTheBound()
{
    QFETCH(QString, after);
    QFETCH(bool, returns);

    HostileServer server(HostileServer::Scenario::LateAnswerAfterIdentity);
    QSignalSpy withheld(&server, &HostileServer::answerWithheld);
    QVERIFY(server.listen(QHostAddress(LateAddress), InstrumentTestBed::PortmapperPort));
    VisaDevice device(LateInstrument);
    QVERIFY(InstrumentTestBed::connectDevice(device));
    device.setScript(QStringLiteral("(function () { return { f: function () {\n"
                                    "    VISA.changeTimeout(20000);\n"
                                    "    VISA.write(\"FIRST?\");\n"
                                    "    var answer = VISA.read();\n"
                                    "%1\n"
                                    "} }; })()")
                         .arg(after));

    ReportLog log;
    struct Outcome
    {
        QByteArray answer;
        bool error = false;
        bool stopped = false;
        bool refused = false;
    };
    // As a request runs: in an engine of its own on a worker thread. The
    // bound leaves time to reach the read; what follows waits for events.
    QFuture<Outcome> request = QtConcurrent::run([&device] {
        BoundedScriptEngine engine(std::chrono::milliseconds(3000));
        const QJSValue value = device.callScriptFunction(&engine, QStringLiteral("f"), {});
        Outcome outcome;
        if (const VisaJsByteArray *bytes = VisaJsByteArray::fromScriptValue(value))
            outcome.answer = bytes->bytes();
        outcome.error = value.isError();
        outcome.stopped = engine.stopped();
        outcome.refused = engine.callsRefused();
        return outcome;
    });
    // Whatever fails below, the request ends before what it uses goes.
    const auto ended = qScopeGuard([&server, &request] {
        server.release();
        request.waitForFinished();
    });
    QVERIFY(withheld.wait(EventBoundMs));
    const QString overdue = QStringLiteral(
        "WARNING: Scripts ran for longer than 3000 ms: no further call to the DSO is made");
    QTRY_COMPARE_WITH_TIMEOUT(log.count(overdue), 1, EventBoundMs);
    server.release();
    QTRY_VERIFY_WITH_TIMEOUT(request.isFinished(), EventBoundMs);

    const Outcome outcome = request.result();
    QCOMPARE(outcome.answer, returns ? QByteArray("FIRST?\n") : QByteArray());
    QCOMPARE(outcome.error, !returns);
    QCOMPARE(outcome.stopped, !returns);
    QVERIFY(outcome.refused);
    QCOMPARE(log.matching(QStringLiteral("WARNING: Scripts stopped")),
             returns ? QStringList()
                     : QStringList{QStringLiteral(
                           "WARNING: Scripts stopped: they ran for longer than 3000 ms")});
    // The read under way was the last call that reached the DSO.
    QCOMPARE(log.matching(QStringLiteral("DEBUG: viWrite(")).last(),
             QStringLiteral("DEBUG: viWrite() OK"));
    QCOMPARE(log.count(QStringLiteral("DEBUG: viWrite( \"LATER\" ) called")), 0);
    QCOMPARE(log.count(QStringLiteral("DEBUG: viRead() reading result...")), 1);
}

QTEST_MAIN(TestBoundedScriptEngine)
#include "tst_boundedscriptengine.moc"
