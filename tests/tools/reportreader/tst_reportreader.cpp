// The report reader against a report the wizard's logger wrote: the log
// printed, the blocks listed and extracted to files that decode as what was
// sent, and damaged files refused with a reason.

#include "app/checklogger.h"
#include "app/reportwriter.h"
#include "tests/common/testdesktop.h"

#include <QBuffer>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#ifndef REPORTREADER
#error "REPORTREADER must name the report reader program"
#endif

// initTestCase writes one report and the tests run the reader on it as a separate process. They
// compare its output with what was logged, so they must leave m_report unchanged; the damage tests
// work on a copy.
class TestReportReader : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before the other slots and runs none of them if it fails, so they can
    // rely on m_report being there.
    void initTestCase();
    void printsLog();
    void listsBlocks();
    void extractsBlocks();
    void extractsHostileMarkersInsideTheFolder();
    void refusesDamagedFile_data();
    void refusesDamagedFile();
    void commandLine_data();
    void commandLine();

private:
    struct Run
    {
        // Stays -1 when the reader did not start, crashed or ran too long. No test expects -1, so
        // such a run fails at the first comparison.
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
    };
    static Run run(const QStringList &arguments);
    static QByteArray encoded(const QImage &image, const char *format);
    // The reader's standard output as text; Windows ends its lines with CR LF.
    static QString printed(const QByteArray &out)
    {
        return QString::fromUtf8(out).replace(QLatin1String("\r\n"), QLatin1String("\n"));
    }

    QTemporaryDir m_home;
    QString m_report;
    QImage m_screenshot;
};

// Used both to feed the logger and to work out the expected block sizes, so the tests hold no
// fixed byte counts for pictures, which could change with the encoder.
QByteArray TestReportReader::encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

TestReportReader::Run TestReportReader::run(const QStringList &arguments)
{
    QProcess reader;
    reader.start(QStringLiteral(REPORTREADER), arguments);
    Run result;
    // A crash also ends here: the result keeps its exit code of -1 and its empty outputs.
    if (!reader.waitForFinished(30000) || reader.exitStatus() != QProcess::NormalExit)
        return result;
    result.exitCode = reader.exitCode();
    result.out = reader.readAllStandardOutput();
    result.err = reader.readAllStandardError();
    return result;
}

void TestReportReader::initTestCase()
{
    QVERIFY(m_home.isValid());
    QVERIFY(useDesktopIn(m_home.path()));

    m_screenshot = QImage(16, 9, QImage::Format_RGB32);
    // The red value depends on the column and the green one on the row, up to 15 * 16 = 240 and 8
    // * 28 = 224, both within a byte. No two pixels are equal, so a flipped or shifted picture
    // does not compare equal.
    for (int y = 0; y < m_screenshot.height(); ++y) {
        for (int x = 0; x < m_screenshot.width(); ++x)
            m_screenshot.setPixel(x, y, qRgb(x * 16, y * 28, 200));
    }
    CheckLogger *logger = CheckLogger::instance();
    qDebug() << "Query setup"
             << "DATA_RECEIVED_1";
    logger->addBinaryData("CH1:SCALE 1.0;CH2:SCALE 0.5\n", "DATA_RECEIVED_1");
    // The length is given because the data holds a NUL, at which a plain string would end. The 10
    // bytes are the three control bytes, " setup" and the NUL that closes the literal.
    logger->addBinaryData(QByteArray("\x01\x00\xff setup", 10), "DATA_WRITTEN_1");
    logger->addBinaryData(encoded(m_screenshot, "PNG"), "DATA_RECEIVED_2");
    // A second session counts its markers from 1 again.
    logger->addBinaryData(encoded(m_screenshot, "BMP"), "DATA_RECEIVED_1");
    qWarning() << "User comment:"
               << "trace is shifted";
    // writeReport takes no path but returns the one it used, and an empty string counts as
    // failure.
    m_report = logger->writeReport();
    QVERIFY(!m_report.isEmpty());
}

void TestReportReader::printsLog()
{
    const Run result = run({m_report});
    QCOMPARE(result.exitCode, 0);
    // The reader ends the log with one line feed that logText() does not have.
    QCOMPARE(printed(result.out), CheckLogger::instance()->logText() + "\n");
}

void TestReportReader::listsBlocks()
{
    const Run result = run({"--list", m_report});
    QCOMPARE(result.exitCode, 0);
    const QStringList lines = printed(result.out).split('\n', Qt::SkipEmptyParts);
    // Each line is marker, size and file name, separated by tabs, in the order in which the blocks
    // were added. The extension follows the content and not the marker, and the second
    // DATA_RECEIVED_1 gets "-2" so that it does not overwrite the first.
    const QStringList expected{
        "DATA_RECEIVED_1\t28\tDATA_RECEIVED_1.txt",
        "DATA_WRITTEN_1\t10\tDATA_WRITTEN_1.bin",
        QString("DATA_RECEIVED_2\t%1\tDATA_RECEIVED_2.png")
            .arg(encoded(m_screenshot, "PNG").size()),
        QString("DATA_RECEIVED_1\t%1\tDATA_RECEIVED_1-2.bmp")
            .arg(encoded(m_screenshot, "BMP").size()),
    };
    QCOMPARE(lines, expected);
}

void TestReportReader::extractsBlocks()
{
    QTemporaryDir out;
    // The folder does not exist yet; the reader has to create it.
    const QString folder = out.path() + "/blocks";
    const Run result = run({"--extract", folder, m_report});
    QCOMPARE(result.exitCode, 0);

    QDir blocks(folder);
    // Sorted by name, "-2.bmp" comes before ".txt" because "-" sorts before ".".
    QCOMPARE(blocks.entryList(QDir::Files, QDir::Name),
             (QStringList{"DATA_RECEIVED_1-2.bmp", "DATA_RECEIVED_1.txt", "DATA_RECEIVED_2.png",
                          "DATA_WRITTEN_1.bin"}));
    QCOMPARE(QImage(blocks.filePath("DATA_RECEIVED_2.png"), "PNG"), m_screenshot);
    // Comparing two QImages also compares their formats. The BMP is brought to RGB32, the format
    // of m_screenshot, so that only the pixels decide.
    QCOMPARE(QImage(blocks.filePath("DATA_RECEIVED_1-2.bmp"), "BMP")
                 .convertToFormat(QImage::Format_RGB32),
             m_screenshot);
    QFile text(blocks.filePath("DATA_RECEIVED_1.txt"));
    QVERIFY(text.open(QIODevice::ReadOnly));
    QCOMPARE(text.readAll(), QByteArray("CH1:SCALE 1.0;CH2:SCALE 0.5\n"));
    QFile binary(blocks.filePath("DATA_WRITTEN_1.bin"));
    QVERIFY(binary.open(QIODevice::ReadOnly));
    QCOMPARE(binary.readAll(), QByteArray("\x01\x00\xff setup", 10));
}

// Markers come from the file: whatever they hold, the blocks land inside the
// folder. A lone surrogate once kept the names from being made safe (found by
// the report-file fuzz target).
void TestReportReader::extractsHostileMarkersInsideTheFolder()
{
    QTemporaryDir out;
    const QString report = out.filePath("hostile.rpt");
    QFile file(report);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(qCompress(R"({"binaries":[{"data":"AAE=","marker":"a/../../escaped\ud800"},)"
                         R"({"data":"AAE=","marker":"../up"}],"report":""})"));
    file.close();

    const QString folder = out.filePath("blocks");
    const Run result = run({"--extract", folder, report});
    QCOMPARE(result.exitCode, 0);
    // Slashes and the lone surrogate become "_" while the dots stay. The marker "../up" would give
    // a name that begins with a dot, and it gets "block" in front.
    QCOMPARE(QDir(folder).entryList(QDir::Files, QDir::Name),
             (QStringList{"a_.._.._escaped_.bin", "block.._up.bin"}));
    // Looks at the parent folder too: a block that had climbed out by one level would show up here
    // beside the report.
    QCOMPARE(QDir(out.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot, QDir::Name),
             (QStringList{"blocks", "hostile.rpt"}));
}

void TestReportReader::refusesDamagedFile_data()
{
    // A keyword that refusesDamagedFile turns into bytes. A row with a word missing there would
    // leave the report whole, and the reader's exit code of 0 would fail the test.
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("reason");

    QTest::newRow("empty") << "empty"
                           << "too short to be a report (0 bytes)";
    QTest::newRow("cut short") << "cut"
                               << "the compressed content is damaged";
    QTest::newRow("byte changed") << "flip"
                                  << "the compressed content is damaged";
    // qCompress puts the uncompressed length in front as four bytes, highest first. Setting the
    // first to 0x7f claims at least 0x7f000000 = 2130706432 bytes, far more than this small report
    // can unpack to.
    QTest::newRow("length beyond reason") << "length"
                                          << "compressed bytes can hold";
    QTest::newRow("not JSON") << "text"
                              << "the content is not valid JSON";
    QTest::newRow("other JSON") << "object"
                                << "the content has no \"report\" text and \"binaries\" list";
    // Blocks are counted from 1 in the message, and the marker is named as well.
    QTest::newRow("block not Base64") << "base64"
                                      << "the data of block 1 (DATA_RECEIVED_1) is not Base64";
}

void TestReportReader::refusesDamagedFile()
{
    QFETCH(QString, damage);
    QFETCH(QString, reason);

    QFile original(m_report);
    QVERIFY(original.open(QIODevice::ReadOnly));
    QByteArray bytes = original.readAll();
    // "cut" and "flip" strike at the middle, behind the four length bytes, so the compressed data
    // is what breaks. XOR with 0x55 changes the byte whatever its value was.
    if (damage == "empty")
        bytes.clear();
    else if (damage == "cut")
        bytes.truncate(bytes.size() / 2);
    else if (damage == "flip")
        bytes[bytes.size() / 2] = char(bytes[bytes.size() / 2] ^ 0x55);
    else if (damage == "length")
        bytes[0] = char(0x7f);
    else if (damage == "text")
        bytes = qCompress("report: none", 9);
    else if (damage == "object")
        bytes = qCompress("{\"log\":\"\"}", 9);
    else if (damage == "base64")
        bytes = qCompress(
            "{\"binaries\":[{\"data\":\"#not*base64\",\"marker\":\"DATA_RECEIVED_1\"}],"
            "\"report\":\"\"}",
            9);

    QTemporaryDir out;
    const QString damaged = out.filePath("damaged.rpt");
    QFile file(damaged);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    file.close();

    const Run result = run({"--extract", out.filePath("blocks"), damaged});
    QCOMPARE(result.exitCode, 1);
    QVERIFY(result.out.isEmpty());
    const QString message = QString::fromUtf8(result.err);
    QVERIFY2(message.startsWith("reportreader: " + damaged + ": not a readable report: "),
             qPrintable(message));
    QVERIFY2(message.contains(reason), qPrintable(message));
    // The report has to be read and checked in full before the folder is made, so a refused one
    // leaves nothing behind.
    QVERIFY(!QFileInfo::exists(out.filePath("blocks")));
}

// The options as support types them. In the arguments, REPORT stands for a
// report whose log holds a NUL and whose marker holds "%2", FOREIGN for an
// HTML file, PAGE for a page beside them.
void TestReportReader::commandLine_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QByteArray>("out");  // what the output holds
    QTest::addColumn<QString>("err");     // what the error output holds

    // Exit code 2 stands for options that do not go together, 1 for a file that cannot be used.
    QTest::newRow("-o without --html") << QStringList{"-o", "PAGE", "REPORT"} << 2 << QByteArray()
                                       << "-o names the HTML page's file: it needs --html";
    QTest::newRow("page onto its report") << QStringList{"--html", "REPORT", "-o", "REPORT"} << 1
                                          << QByteArray() << "the page would overwrite the report";
    // The marker is listed as it is, but in the file name "%" becomes "_". A "%2" also looks like
    // a placeholder to QString::arg, which must not swallow it.
    QTest::newRow("marker with a percent sign")
        << QStringList{"-l", "REPORT"} << 0 << QByteArray("A%2B\t3\tA_2B.txt\n") << QString();
    // The length 13 counts 6 + 1 + 5 + 1 bytes. Without it the expected text would end at the NUL,
    // and output cut off there would pass.
    QTest::newRow("log with a NUL")
        << QStringList{"REPORT"} << 0 << QByteArray("before\0after\n", 13) << QString();
    QTest::newRow("not a report") << QStringList{"FOREIGN"} << 1 << QByteArray()
                                  << "not a Tarvik report";
}

void TestReportReader::commandLine()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QByteArray, out);
    QFETCH(QString, err);

    QTemporaryDir dir;
    ReportContent content;
    content.lines =
        QStringList{QStringLiteral("DEBUG: :0 - before") + QChar(0) + QStringLiteral("after")};
    content.markers = QStringList{"A%2B"};
    content.blobs = {"abc"};
    QFile report(dir.filePath("odd.rpt"));
    QVERIFY(report.open(QIODevice::WriteOnly) && ReportWriter::write(content, &report));
    report.close();
    QFile foreign(dir.filePath("page.html"));
    QVERIFY(foreign.open(QIODevice::WriteOnly) &&
            foreign.write("<!DOCTYPE html>\n<html><body>a page</body></html>\n") > 0);
    foreign.close();
    // Reads the report back before the reader runs, for the comparison at the end. The file is
    // closed again after this, because a QFile that is still open cannot be opened a second time.
    const QByteArray reportBytes = [&report] {
        report.open(QIODevice::ReadOnly);
        return report.readAll();
    }();
    report.close();

    // The rows are made before this folder exists, so they carry words that are replaced here by
    // real paths. Only an argument that equals the word as a whole is replaced.
    for (QString &argument : arguments) {
        if (argument == "REPORT")
            argument = report.fileName();
        else if (argument == "FOREIGN")
            argument = foreign.fileName();
        else if (argument == "PAGE")
            argument = dir.filePath("odd.html");
    }
    const Run result = run(arguments);
    QCOMPARE(result.exitCode, exitCode);
    // An empty expected text is contained in any output, so rows that leave out or err empty check
    // nothing about that stream.
    QVERIFY2(result.out.contains(out), result.out.constData());
    QVERIFY2(QString::fromUtf8(result.err).contains(err), result.err.constData());
    // Whatever was asked, the report is as it was.
    QVERIFY(report.open(QIODevice::ReadOnly));
    QCOMPARE(report.readAll(), reportBytes);
}

QTEST_GUILESS_MAIN(TestReportReader)
#include "tst_reportreader.moc"
