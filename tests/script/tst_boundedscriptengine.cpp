#include "tests/common/reportlog.h"

#include "app/checklogger.h"
#include "script/boundedscriptengine.h"
#include "script/visajsbytearraystatic.h"

#include <QTest>

#include <chrono>

// The bounds of a request's scripts: a script that runs too long, or whose
// byte arrays would hold too much together, is stopped with a warning that
// says why; one that gives its bytes back in time goes on.
class TestBoundedScriptEngine : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void stopsAfterItsBound();
    void arraySum_data();
    void arraySum();
};

namespace {

const QString SumExceeded = QStringLiteral(
    "WARNING: Scripts stopped: their byte arrays would hold more than 268435456 bytes in all");

}  // namespace

void TestBoundedScriptEngine::initTestCase()
{
    CheckLogger::instance();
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
                               "for (;;) a = a.mid(0);"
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
    engine.globalObject().setProperty(QStringLiteral("QByteArray"),
                                      engine.newQObject(new VisaJsByteArrayStatic(&engine)));
    ReportLog log;
    const QJSValue value = engine.evaluate(script);

    QCOMPARE(engine.stopped(), stopped);
    QCOMPARE(value.isError(), stopped);
    QCOMPARE(log.count(SumExceeded), stopped ? 1 : 0);
}

QTEST_MAIN(TestBoundedScriptEngine)
#include "tst_boundedscriptengine.moc"
