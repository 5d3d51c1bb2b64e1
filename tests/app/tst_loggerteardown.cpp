#include <QProcess>
#include <QtTest>

#ifndef LOGGER_TEARDOWN_PROBE
#error "LOGGER_TEARDOWN_PROBE must name the probe program"
#endif

// A message from a static destructor still reaches a living logger: it is
// formatted and printed like every other line, and the process ends cleanly.
class TestLoggerTeardown : public QObject
{
    Q_OBJECT

private slots:
    void messageDuringTeardown();
};

void TestLoggerTeardown::messageDuringTeardown()
{
    QProcess probe;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Freed memory is overwritten, so a write into a destroyed logger shows.
    environment.insert("MALLOC_PERTURB_", "165");
    probe.setProcessEnvironment(environment);
    probe.start(QStringLiteral(LOGGER_TEARDOWN_PROBE), QStringList());
    QVERIFY(probe.waitForFinished(30000));
    QCOMPARE(probe.exitStatus(), QProcess::NormalExit);
    QCOMPARE(probe.exitCode(), 0);
    const QByteArray output = probe.readAllStandardOutput();
    // Debug builds name the source file and line; release builds leave them out.
    const QString text = QString::fromLocal8Bit(output);
    // Windows ends lines with CR LF.
    const QRegularExpression running("^DEBUG: \\S*:\\d+ - logger running\\r?$",
                                     QRegularExpression::MultilineOption);
    const QRegularExpression late("^WARNING: \\S*:\\d+ - message during teardown\\r?$",
                                  QRegularExpression::MultilineOption);
    QVERIFY2(running.match(text).hasMatch(), output.constData());
    QVERIFY2(late.match(text).hasMatch(), output.constData());
}

QTEST_GUILESS_MAIN(TestLoggerTeardown)
#include "tst_loggerteardown.moc"
