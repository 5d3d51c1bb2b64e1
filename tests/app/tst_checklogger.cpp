/*
 * Tests the log and the reports of the one CheckLogger that the process shares. Messages go in
 * through Qt's logging and blobs through addBinaryData(); the tests read them back from logText(),
 * or by unpacking a report into JSON. Lines and blobs pile up from test to test, so the order of
 * the slots matters: reportContainer() expects no blobs and must run before the thread tests.
 * Report files go to a Desktop folder inside a temporary home.
 */
#include "app/checklogger.h"
#include "app/toolinfo.h"
#include "tests/common/testdesktop.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QtConcurrent>
#include <QtTest>

#include <atomic>

class TestCheckLogger : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();

    void firstLineNamesProgramAndPlatform();
    void messageLine_data();
    void messageLine();
    void reportContainer();
    void blobsFromSeveralThreadsKeepTheirMarkers();
    void reportWhileBlobsArrive();
    void lineAfterReportOnAnotherThread();
    void reportFileNames_data();
    void reportFileNames();
    void reportWithoutDesktopFolder();

private:
    // Takes what follows the last newline, so nothing else may log between a test's own message
    // and this call.
    static QString lastLine() { return CheckLogger::instance()->logText().section('\n', -1); }
    static QJsonObject decodedReport(const QByteArray &file);
    static QByteArray blobFor(const QString &marker);
    static void verifyPairs(const QJsonArray &binaries);
    static QList<QFuture<void>> addBlobsFromThreads(int threads, int blobsPerThread,
                                                    const QString &prefix);
    QString desktop() const { return m_home.path() + "/Desktop"; }

    // A "%1" in the Desktop path must stay part of the path in every report name.
    QTemporaryDir m_home{QDir::tempPath() + QStringLiteral("/tarvik%1home-XXXXXX")};
};

void TestCheckLogger::initTestCase()
{
    QVERIFY(m_home.isValid());
    // Must come before any writeReport(), as the file tests look for their reports in this home's
    // Desktop.
    QVERIFY(useDesktopIn(m_home.path()));
    CheckLogger::instance();
}

// Support learns from the report which program wrote it, and where.
void TestCheckLogger::firstLineNamesProgramAndPlatform()
{
    // This arg() overload fills the four places in one pass, so a percent sign in the product name
    // would not be taken for a place.
    QCOMPARE(CheckLogger::instance()->logText().section('\n', 0, 0),
             QStringLiteral("DEBUG: :0 - Program version \"%1\" platform \"%2, %3, Qt %4\"")
                 .arg(QLatin1String(ToolInfo::Version), QSysInfo::prettyProductName(),
                      QSysInfo::currentCpuArchitecture(), QLatin1String(qVersion())));
}

void TestCheckLogger::messageLine_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<int>("line");
    QTest::addColumn<QString>("expected");

    QTest::newRow("no source") << int(QtWarningMsg) << QByteArray() << 0
                               << "WARNING: :0 - \"text\" 5";
    QTest::newRow("windows path") << int(QtDebugMsg) << QByteArray("C:\\src\\visa\\device.cpp")
                                  << 42 << "DEBUG: device.cpp:42 - \"text\" 5";
#ifdef Q_OS_WIN
    // Windows reads both as separators.
    QTest::newRow("forward slashes separate too")
        << int(QtCriticalMsg) << QByteArray("/src/visa/device.cpp") << 7
        << "CRITICAL: device.cpp:7 - \"text\" 5";
#else
    QTest::newRow("forward slashes kept whole")
        << int(QtCriticalMsg) << QByteArray("/src/visa/device.cpp") << 7
        << "CRITICAL: /src/visa/device.cpp:7 - \"text\" 5";
#endif
    // The %1 in the file name must come out unchanged, not be filled with a later part of the line
    // such as the number.
    QTest::newRow("info counts as debug")
        << int(QtInfoMsg) << QByteArray("a\\b%1.cpp") << 1 << "DEBUG: b%1.cpp:1 - \"text\" 5";
}

void TestCheckLogger::messageLine()
{
    QFETCH(int, type);
    QFETCH(QByteArray, file);
    QFETCH(int, line);
    QFETCH(QString, expected);

    // The logger keeps just the pointer, so the byte array must outlive it. An empty name becomes
    // null, as for a message without a source, and is expected to print as ":0".
    const QMessageLogger logger(file.isEmpty() ? nullptr : file.constData(), line, nullptr);
    const QString text = QStringLiteral("text");
    switch (type) {
        case QtWarningMsg:
            logger.warning() << text << 5;
            break;
        case QtCriticalMsg:
            logger.critical() << text << 5;
            break;
        case QtInfoMsg:
            logger.info() << text << 5;
            break;
        default:
            logger.debug() << text << 5;
    }
    QCOMPARE(lastLine(), expected);
}

// Damaged data gives an empty object, not an error, so a caller has to check for the content it
// expects.
QJsonObject TestCheckLogger::decodedReport(const QByteArray &file)
{
    return QJsonDocument::fromJson(qUncompress(file)).object();
}

void TestCheckLogger::reportContainer()
{
    qDebug() << "before the report";
    const QByteArray data = CheckLogger::instance()->reportData();
    const QByteArray json = qUncompress(data);
    QVERIFY(!json.isEmpty());

    // qCompress puts the unpacked length in front as four bytes, highest first: 300 bytes of JSON
    // would give 00 00 01 2C. The zlib stream starts at byte 4.
    const quint32 declaredLength = (quint32(quint8(data[0])) << 24) |
                                   (quint32(quint8(data[1])) << 16) |
                                   (quint32(quint8(data[2])) << 8) | quint32(quint8(data[3]));
    QCOMPARE(declaredLength, quint32(json.size()));
    QCOMPARE(quint8(data[4]), quint8(0x78));  // zlib stream header

    // The empty list holds only while no test has added a blob. Keys are expected in sorted order,
    // as QJsonObject writes them, so "binaries" comes before "report".
    QVERIFY(json.startsWith("{\"binaries\":[],\"report\":\""));
    // Line breaks of the log must be escaped inside the JSON string, so no raw newline may appear.
    QVERIFY(!json.contains('\n'));
    QCOMPARE(decodedReport(data).value("report").toString(), CheckLogger::instance()->logText());
    QVERIFY(CheckLogger::instance()->logText().endsWith("before the report"));
}

// Derives a blob from its marker alone, so a mixed-up pair shows without a record of what was
// added. DATA_RECEIVED_0_0 has 17 characters and gives 17 + 1 + 119 = 137 bytes; the zero byte and
// the 0xA5 filling would expose any handling of the data as text.
QByteArray TestCheckLogger::blobFor(const QString &marker)
{
    QByteArray data = marker.toLatin1();
    data.append('\0');
    data.append(QByteArray(marker.size() * 7, char(0xA5)));
    return data;
}

// Checks the whole list, earlier tests' blobs included, so a test that adds a blob not made by
// blobFor() breaks those after it. A failed comparison marks the test as failed but returns only
// from this helper.
void TestCheckLogger::verifyPairs(const QJsonArray &binaries)
{
    for (const QJsonValue &entry : binaries) {
        const QString marker = entry["marker"].toString();
        QCOMPARE(QByteArray::fromBase64(entry["data"].toString().toLatin1()), blobFor(marker));
    }
}

// Starts the threads and returns at once; the caller must wait for the futures. Markers are unique
// within a prefix, as each holds the thread's and the blob's number, such as DATA_RECEIVED_7_199.
QList<QFuture<void>> TestCheckLogger::addBlobsFromThreads(int threads, int blobsPerThread,
                                                          const QString &prefix)
{
    QList<QFuture<void>> running;
    for (int t = 0; t < threads; ++t) {
        // Captures by value: the tasks may outlive this call, and each needs its own t.
        running.append(QtConcurrent::run([=] {
            for (int n = 0; n < blobsPerThread; ++n) {
                const QString marker = QStringLiteral("%1_%2_%3").arg(prefix).arg(t).arg(n);
                CheckLogger::instance()->addBinaryData(blobFor(marker), marker);
            }
        }));
    }
    return running;
}

void TestCheckLogger::blobsFromSeveralThreadsKeepTheirMarkers()
{
    const int threads = 8;
    const int blobsPerThread = 200;
    // The logger may already hold blobs, so the test counts from here: 8 threads with 200 each
    // must add exactly 1600.
    const int before =
        decodedReport(CheckLogger::instance()->reportData()).value("binaries").toArray().size();
    for (QFuture<void> &future : addBlobsFromThreads(threads, blobsPerThread, "DATA_RECEIVED"))
        future.waitForFinished();

    const QJsonArray binaries =
        decodedReport(CheckLogger::instance()->reportData()).value("binaries").toArray();
    QCOMPARE(binaries.size(), before + threads * blobsPerThread);
    verifyPairs(binaries);
}

void TestCheckLogger::reportWhileBlobsArrive()
{
    QList<QFuture<void>> running = addBlobsFromThreads(4, 300, "DATA_WRITTEN");
    // Reports taken while the blocks arrive hold whole pairs and every line
    // logged before them.
    for (int report = 0; report < 5; ++report) {
        qDebug() << "report" << report << "while blocks arrive";
        const QJsonObject decoded = decodedReport(CheckLogger::instance()->reportData());
        // Searches the whole log, because the line need not be the last one while other threads
        // are at work.
        QVERIFY(decoded.value("report").toString().contains(
            QStringLiteral("report %1 while blocks arrive").arg(report)));
        verifyPairs(decoded.value("binaries").toArray());
    }
    for (QFuture<void> &future : running)
        future.waitForFinished();
    // With the threads done, the complete set is checked once more, including blobs that came
    // after the fifth report.
    verifyPairs(decodedReport(CheckLogger::instance()->reportData()).value("binaries").toArray());
}

void TestCheckLogger::lineAfterReportOnAnotherThread()
{
    // A request's thread logs once a report is written, with nothing but a
    // relaxed flag between them, as nothing orders a worker's lines after the
    // GUI thread's report either: under ThreadSanitizer the append must not
    // race with the writer's reads of the lines.
    std::atomic<bool> written{false};
    QFuture<void> logging = QtConcurrent::run([&written] {
        // An acquire load paired with a release store would itself order the append after the
        // report's reads, and so hide the race this test looks for.
        while (!written.load(std::memory_order_relaxed))
            QThread::yieldCurrentThread();
        qDebug() << "line after the report";
    });
    const QByteArray report = CheckLogger::instance()->reportData();
    written.store(true, std::memory_order_relaxed);
    // The task holds a reference to the local flag, so it must end before this function does; the
    // wait also puts its line in the log before lastLine() reads it.
    logging.waitForFinished();
    QVERIFY(!report.isEmpty());
    QVERIFY2(lastLine().endsWith(QLatin1String(" - line after the report")),
             qPrintable(lastLine()));
}

void TestCheckLogger::reportFileNames_data()
{
    QTest::addColumn<QStringList>("existing");
    QTest::addColumn<QString>("expected");

    QTest::newRow("empty desktop") << QStringList() << "tarvik.rpt";
    QTest::newRow("one report") << QStringList{"tarvik.rpt"} << "tarvik_1.rpt";
    QTest::newRow("two reports") << QStringList{"tarvik.rpt", "tarvik_1.rpt"} << "tarvik_2.rpt";
    // The first free name wins, even when a higher number is already taken.
    QTest::newRow("gap at the first name") << QStringList{"tarvik_1.rpt"} << "tarvik.rpt";
}

void TestCheckLogger::reportFileNames()
{
    QFETCH(QStringList, existing);
    QFETCH(QString, expected);

    QDir folder(desktop());
    // Each row leaves its own report behind in the shared folder, so the next one has to clear it
    // first.
    for (const QString &name : folder.entryList(QDir::Files))
        QVERIFY(folder.remove(name));
    for (const QString &name : existing) {
        // Closed at the end of each pass, so the text is on disk before writeReport() looks for a
        // free name.
        QFile file(folder.filePath(name));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("older report");
    }

    const QString path = CheckLogger::instance()->writeReport();
    QCOMPARE(path, folder.filePath(expected));

    QFile written(path);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QVERIFY(decodedReport(written.readAll()).contains("report"));
    // The older reports must keep their content: a new report takes another name and never
    // replaces one.
    for (const QString &name : existing) {
        QFile older(folder.filePath(name));
        QVERIFY(older.open(QIODevice::ReadOnly));
        QCOMPARE(older.readAll(), QByteArray("older report"));
    }
}

void TestCheckLogger::reportWithoutDesktopFolder()
{
    QVERIFY(QDir(desktop()).removeRecursively());
    // With no folder to write to, an empty path reports the failure, and the folder must not be
    // created on the way.
    QCOMPARE(CheckLogger::instance()->writeReport(), QString());
    QVERIFY(!QFileInfo::exists(desktop()));
    // Puts the folder back for any test that is added after this one.
    QVERIFY(QDir().mkpath(desktop()));
}

QTEST_GUILESS_MAIN(TestCheckLogger)
#include "tst_checklogger.moc"
