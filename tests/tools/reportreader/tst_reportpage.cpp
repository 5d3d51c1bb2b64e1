// The report reader's HTML page for a table of awkward reports, made with the
// product's own report writer: every test passed, a "No" with a comment, a
// failure panel on each page, no DSO chosen, hostile strings in every field
// that reaches the page, and a damaged file. The pages are read as text and,
// where Debian's chromium runs, loaded in it headless: what a person sees
// there is checked in the DOM after load.

#include "app/reportwriter.h"
#include "tests/tools/reportreader/checklog.h"
#include "tests/common/testpicture.h"

#include <QBuffer>
#include <QDebug>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <optional>

#ifndef REPORTREADER
#error "REPORTREADER must name the report reader program"
#endif

namespace {

// The probe in readsInBrowser expects "16x9" from naturalWidth and naturalHeight. A picture that
// does not load reports 0x0, so the match shows that the browser decoded it.
const QSize PictureSize(16, 9);
// What a hostile string would do if a browser ran it: mark the page.
const QString HostileIdentity = QStringLiteral(
    "<script>document.documentElement.dataset.pwned=1</script>,<img src=data:x "
    "onerror=document.documentElement.dataset.pwned=2>,</pre>SN&amp;,FW\"'");
// Each hostile snippet sets another value of pwned: 1 and 2 in the identity, 3 here, 4 in the
// marker and 5 in the block that check() appends. The value left on the page tells which field got
// through.
const QString HostileComment =
    QStringLiteral("</pre><script>document.documentElement.dataset.pwned=3</script>");

const QString Resource = QStringLiteral("TCPIP::127.0.1.20::INSTR");
// The parts between the commas matter to the expectations: the page and the summary show the
// second as the model, and the .csv gives the first, second and fourth as maker, model and
// firmware.
const QString Identity = QStringLiteral("TEKTRONIX,MSO58LP,C048213,CF:91.1CT FV:1.44.3.433");
const QByteArray Setup =
    "HEADER OFF;:ACQUIRE:STOPAFTER RUNSTOP;:CH1:SCALE 1.0E+0;:CH2:SCALE 5.0E-1\n";

// Picks the path through check(). NoDso stops after the discovery, FailurePanels lets the reads
// time out, ScreenshotNo adds a comment to the last verdict, and Hostile swaps the harmless
// strings for markup.
enum class Run { AllPassed, ScreenshotNo, FailurePanels, NoDso, Hostile };

// One whole check of a Tektronix DSO through its driver script.
ReportContent check(Run run)
{
    CheckLog log;
    const bool hostile = run == Run::Hostile;
    // The hostile path first closes a quoted attribute and a tag, then opens a script, so it would
    // break out of an attribute as well as out of plain text.
    log.setting(hostile ? QStringLiteral("/opt/\"><script>x</script>.so")
                        : QStringLiteral("/usr/lib/x86_64-linux-gnu/tarvik/libvisa.so"),
                hostile ? QStringLiteral("<b>machine</b>") : QStringLiteral("5f3a9c"));
    const QString identity = hostile ? HostileIdentity : Identity;
    log.discovery(Resource, identity);
    // The discovery is logged but no choice follows, so the page has an answer from a DSO and
    // still no model to show. The four tests must then read "not run".
    if (run == Run::NoDso)
        return log.content;
    log.choose(Resource, identity);

    // A failing run logs an empty answer with TimedOut in place of data and gives no verdict. The
    // page has to find the failure from the transfer itself.
    const bool fails = run == Run::FailurePanels;
    log.call("load_setup");
    log.write("*LRN?");
    log.read(fails ? QByteArray() : Setup, fails ? TimedOut : AnswerComplete);
    // After a failed download no upload is logged at all. That is why the FailurePanels row
    // expects "failed, notrun, failed, failed" and not four failures.
    if (!fails) {
        log.call("send_setup");
        log.write(Setup);
        log.verdict("Sending back setup to DSO failed.", "Setup send/received correctly",
                    QString());
    }
    for (int channel = 1; channel <= 2; ++channel) {
        log.call("get_measure");
        log.write("MEASUrement:MEAS1:VALue?");
        log.read(fails ? QByteArray() : QByteArray("0.5\n"), fails ? TimedOut : AnswerComplete);
        // Leaves the loop before the debug line, so a failing run holds one get_measure call for
        // channel 1, with its timeout and without a value.
        if (fails)
            break;
        log.debug(QStringLiteral("Measure Data # %1  : 0.5").arg(channel));
    }
    if (!fails)
        log.verdict("Doing measurements from DSO failed.", "DSO measurement, OK", QString());
    log.call("get_screenshot");
    log.write("FILESystem:READFile \"C:/screen.png\"");
    // A hostile DSO sends its picture behind a block header.
    const QByteArray picture = pngPicture(PictureSize);
    // In a block header the digit after "#" tells how many digits of length follow. The fixed "#3"
    // therefore needs a picture of 100 to 999 bytes: one of 150 bytes would go out as "#3150" and
    // then the picture. A larger PictureSize may need another digit here.
    log.read(fails     ? QByteArray()
             : hostile ? "#3" + QByteArray::number(picture.size()) + picture
                       : picture,
             fails ? TimedOut : AnswerComplete);
    if (fails)
        return log.content;
    const QString comment = run == Run::ScreenshotNo
                                ? QStringLiteral("trace is shifted\nby one division")
                            : hostile ? HostileComment
                                      : QString();
    // A verdict with a comment stands for the user's "No", one with a null string for "Yes".
    // ScreenshotNo and Hostile both pass a comment, so both expect the class "rejected" for the
    // screenshot.
    log.verdict("Screenshot from DSO failed.", "DSO Screenshot, OK", comment);
    if (hostile) {
        // Markers and blobs are parallel lists: the marker at one index names the block at the
        // same index. Append to both or to neither.
        log.content.markers.append(
            QStringLiteral("\"><img src=data:x onerror=document.documentElement.dataset.pwned=4>"));
        log.content.blobs.append("</pre><script>document.documentElement.dataset.pwned=5</script>");
    }
    return log.content;
}

// A check of a Tektronix DSO whose tests are written by the caller.
CheckLog checkOf(const QString &identity = Identity)
{
    // Holds the settings, the discovery and the choice, but no test yet. Callers add the calls in
    // the order of the wizard's tests: download, upload, measurements, screenshot.
    CheckLog log;
    log.setting(QStringLiteral("/usr/lib/x86_64-linux-gnu/tarvik/libvisa.so"),
                QStringLiteral("5f3a9c"));
    log.discovery(Resource, identity);
    log.choose(Resource, identity);
    return log;
}

// The setup download and upload passed, with the given setup.
void setupsPass(CheckLog &log, const QByteArray &setup = Setup)
{
    log.call("load_setup");
    log.write("*LRN?");
    log.read(setup);
    log.call("send_setup");
    // Writes back the very bytes that were read, as the upload test does with the setup it
    // downloaded.
    log.write(setup);
    log.verdict("Sending back setup to DSO failed.", "Setup send/received correctly", QString());
}

// Logs the same calls as the passing branch of check(): the same query for both channels, then a
// "Measure Data" line with the channel's number. That line carries the value 0.5 under its
// channel.
void measurementsPass(CheckLog &log)
{
    for (int channel = 1; channel <= 2; ++channel) {
        log.call("get_measure");
        log.write("MEASUrement:MEAS1:VALue?");
        log.read("0.5\n");
        log.debug(QStringLiteral("Measure Data # %1  : 0.5").arg(channel));
    }
    log.verdict("Doing measurements from DSO failed.", "DSO measurement, OK", QString());
}

// The screenshot test read these bytes and the user said "Yes".
void screenshotPasses(CheckLog &log, const QByteArray &answer = pngPicture(PictureSize))
{
    log.call("get_screenshot");
    log.write("FILESystem:READFile \"C:/screen.png\"");
    log.read(answer);
    log.verdict("Screenshot from DSO failed.", "DSO Screenshot, OK", QString());
}

// The rest of the check passes and the user said "Yes", whatever the bytes are. What the page says
// about the picture can thus come only from the answer itself.
ReportContent screenshotOf(const QByteArray &answer)
{
    CheckLog log = checkOf();
    setupsPass(log);
    measurementsPass(log);
    screenshotPasses(log, answer);
    return log.content;
}

// A picture in a format no browser shows: PPM.
QByteArray ppmPicture(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PPM");
    return bytes;
}

// A PNG of noise, which compresses to about its pixels' bytes.
QByteArray noisePng(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    // A fixed seed gives the same pixels in each run, so a failure can be repeated.
    quint32 seed = 7;
    for (int y = 0; y < size.height(); ++y) {
        // Writes whole pixels straight into the row. Format_RGB32 keeps one pixel in 32 bits,
        // which is what makes the cast fit; another format would need another pointer type.
        auto *line = reinterpret_cast<quint32 *>(image.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            // Unsigned arithmetic wraps at 32 bits, which the generator relies on. From seed 7 the
            // first step gives 7 * 1664525 + 1013904223 = 1025555898, or 0x3d20bdba.
            seed = seed * 1664525u + 1013904223u;
            // Drops the lowest eight bits, which repeat soonest in such a generator, and sets the
            // top byte to opaque. 0x3d20bdba becomes the pixel 0xff3d20bd.
            line[x] = 0xff000000u | (seed >> 8);
        }
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Quality 0 asks Qt for its smallest PNG. Noise leaves little to squeeze even so: 2500 by 2400
    // pixels at three bytes each stay near 18,000,000 bytes, which the "larger than a page embeds"
    // row counts on.
    image.save(&buffer, "PNG", 0);
    return bytes;
}

}  // namespace

// Lets a ReportContent travel in a QVariant, which the test data columns and QFETCH need. It has
// to stand at global scope and before the first addColumn of this type.
Q_DECLARE_METATYPE(ReportContent)

class TestReportPage : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test pairs a slot with the slot of the same name plus "_data" and runs the test once for
    // each row that one makes. Renaming one of the two without the other loses the rows.
    void writesPage_data();
    void writesPage();
    void readsInBrowser_data();
    void readsInBrowser();
    void refusesDamagedReport();
    void tellsWhy_data();
    void tellsWhy();
    void showsPictures_data();
    void showsPictures();
    void summarizes();
    void summaryReadsInBrowser();

private:
    // What writePage hands back: where the reader put the page, and its text decoded as UTF-8. Use
    // it only after writePage returned true, since a late failure can leave the path set and the
    // text empty.
    struct Page
    {
        QString path;
        QString html;
    };
    // Writes the report and its page into m_dir under name.
    bool writePage(const QString &name, const ReportContent &content, Page *page);
    // Writes the summary of a few reports into m_dir/out; its page and .csv.
    bool writeSummary(QString *html, QString *csv, QString *error);
    // Why chromium cannot load pages here; empty when it can.
    QString browserUnavailable();
    // On success fills dom with the page as chromium serialized it after loading. On failure it
    // leaves dom alone and puts chromium's error output into error.
    static bool dumpDom(const QString &page, QString *dom, QString *error);

    // One folder for all tests, removed with the object. Files are named after data rows, so a row
    // name used by two tests would make the later one overwrite the earlier one's files.
    QTemporaryDir m_dir;
    // Has three states: no value means chromium was not tried yet, an empty string means it works,
    // and any other text is the reason for skipping.
    std::optional<QString> m_browserProblem;
};

void TestReportPage::writesPage_data()
{
    QTest::addColumn<ReportContent>("content");
    // Each test's row class in order: download, upload, measurements, screenshot.
    QTest::addColumn<QStringList>("results");
    QTest::addColumn<QString>("model");  // empty: no DSO chosen
    // Whether the page shows a screenshot that a browser can decode. Only readsInBrowser fetches
    // it; writesPage shares the rows and ignores this column.
    QTest::addColumn<bool>("picture");

    QTest::newRow("every test passed")
        << check(Run::AllPassed) << QStringList{"passed", "passed", "passed", "passed"} << "MSO58LP"
        << true;
    QTest::newRow("one No with a comment")
        << check(Run::ScreenshotNo) << QStringList{"passed", "passed", "passed", "rejected"}
        << "MSO58LP" << true;
    QTest::newRow("a failure panel on each page")
        << check(Run::FailurePanels) << QStringList{"failed", "notrun", "failed", "failed"}
        << "MSO58LP" << false;
    QTest::newRow("no DSO chosen")
        << check(Run::NoDso) << QStringList{"notrun", "notrun", "notrun", "notrun"} << "" << false;
    // The expected model is the second part of HostileIdentity, between its first two commas,
    // given here unescaped. The tests escape it before they look for it in the page.
    QTest::newRow("hostile strings")
        << check(Run::Hostile) << QStringList{"passed", "passed", "passed", "rejected"}
        << "<img src=data:x onerror=document.documentElement.dataset.pwned=2>" << true;
}

// Writes name.rpt, runs the reader on it with --html and no -o, and reads the name.html that the
// reader leaves beside the report. The reader's error output goes to the test log when it exits
// with another code than 0.
bool TestReportPage::writePage(const QString &name, const ReportContent &content, Page *page)
{
    const QString report = m_dir.filePath(name + QStringLiteral(".rpt"));
    QFile file(report);
    if (!file.open(QIODevice::WriteOnly) || !ReportWriter::write(content, &file))
        return false;
    // The reader is another process: the report has to be flushed to disk before it starts.
    file.close();
    QProcess reader;
    reader.start(QStringLiteral(REPORTREADER), {QStringLiteral("--html"), report});
    if (!reader.waitForFinished(60000) || reader.exitCode() != 0) {
        qWarning() << reader.readAllStandardError();
        return false;
    }
    page->path = m_dir.filePath(name + QStringLiteral(".html"));
    QFile html(page->path);
    if (!html.open(QIODevice::ReadOnly))
        return false;
    page->html = QString::fromUtf8(html.readAll());
    return true;
}

void TestReportPage::writesPage()
{
    QFETCH(ReportContent, content);
    QFETCH(QStringList, results);
    QFETCH(QString, model);

    Page page;
    // The row's name becomes the file's name, so "every test passed" gives every-test-passed.rpt
    // and a page that can be found again by its row.
    QVERIFY(
        writePage(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'), content, &page));
    QVERIFY(page.html.startsWith(QLatin1String("<!DOCTYPE html>")));
    // The blank after "test" is part of the match, because the result follows it in the class, as
    // in "test passed". The count has to equal the four expected results.
    QCOMPARE(page.html.count(QStringLiteral("<tr class=\"test ")), results.size());
    // No element of the page came from the report's strings.
    QVERIFY(!page.html.contains(QLatin1String("<script")));
    // The screenshot's own tag starts with its id, so a tag that starts with this source can only
    // be the hostile one, unescaped.
    QVERIFY(!page.html.contains(QLatin1String("<img src=data:x")));
    if (!model.isEmpty())
        QVERIFY(page.html.contains(
            QStringLiteral("<td id=\"dso-model\">%1</td>").arg(model.toHtmlEscaped())));
}

void TestReportPage::readsInBrowser_data()
{
    // Uses the same reports and expectations as the text test, so a row added there is also loaded
    // in the browser.
    writesPage_data();
}

void TestReportPage::readsInBrowser()
{
    QFETCH(ReportContent, content);
    QFETCH(QStringList, results);
    QFETCH(QString, model);
    QFETCH(bool, picture);
    // Asked before the page is written: where chromium cannot run, the row is skipped and not
    // failed.
    const QString unavailable = browserUnavailable();
    if (!unavailable.isEmpty())
        QSKIP(qPrintable(unavailable));

    Page page;
    // The suffix keeps these files apart from those of writesPage, whose rows have the same names
    // in the same folder.
    QVERIFY(writePage(
        QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-') + QStringLiteral("-browser"),
        content, &page));
    // The page carries a policy that forbids scripts; the probe, a script of
    // the test's own, needs them. Without the policy a string that escaped
    // its escaping would run and leave its mark.
    QString probed = page.html;
    const QRegularExpression policy(
        QStringLiteral("<meta http-equiv=\"Content-Security-Policy\"[^>]*>"));
    // Checks that the policy is there before it is taken out. Otherwise a page without one would
    // pass unnoticed, since remove() does nothing when there is no match.
    QVERIFY(probed.contains(policy));
    probed.remove(policy);
    // Waits for the load event, because the embedded picture has its natural size only then. The
    // result goes into an attribute of the body, where the dumped DOM carries it out: "none"
    // without a screenshot, otherwise a text such as "16x9".
    probed.replace(QStringLiteral("</body>"),
                   QStringLiteral("<script>window.addEventListener('load', function () {"
                                  "var shot = document.getElementById('screenshot');"
                                  "document.body.setAttribute('data-probe', !shot ? 'none' :"
                                  " shot.naturalWidth + 'x' + shot.naturalHeight); });</script>"
                                  "</body>"));
    const QString probe = page.path + QStringLiteral(".probe.html");
    QFile file(probe);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(probed.toUtf8());
    file.close();

    QString dom, error;
    QVERIFY2(dumpDom(probe, &dom, &error), qPrintable(error));
    // Setting dataset.pwned shows up in the serialized DOM as the attribute data-pwned. The
    // hostile text itself spells it "dataset.pwned", so showing that text harmlessly does not
    // match here.
    QVERIFY2(!dom.contains(QLatin1String("data-pwned")), "a string from the report ran as script");

    // Has to follow the order of the results column, as both are read with the same index.
    static const char *const Tests[] = {"Setup download", "Setup upload", "Measurements",
                                        "Screenshot"};
    // Maps a row's class to the words shown beside it. The quotes around "No" stand unescaped
    // because a serialized DOM leaves quotes in text as they are, however the page's source wrote
    // them.
    static const QHash<QString, QString> Texts{
        {"passed", "passed"},
        {"rejected", "failed: the user answered \"No\""},
        {"failed", "failed"},
        {"notrun", "not run"},
    };
    for (int t = 0; t < results.size(); ++t) {
        // For the last test of a rejected check this makes a row of class "test rejected" with the
        // cells "Screenshot" and "failed: the user answered "No"".
        const QString row =
            QStringLiteral("<tr class=\"test %1\"><td>%2</td><td class=\"result\">%3</td>")
                .arg(results[t], QString::fromLatin1(Tests[t]), Texts.value(results[t]));
        QVERIFY2(dom.contains(row), qPrintable(row));
    }
    // Compares whole list entries, so a "rejected" test does not count. Only the FailurePanels row
    // gets here, and its panel text must appear word for word.
    if (results.contains(QStringLiteral("failed")))
        QVERIFY(
            dom.contains(QLatin1String("<p class=\"panel\">DSO measurement failed. An error "
                                       "occured when doing the measurement query.</p>")));
    // toHtmlEscaped also escapes double quotes, which the serialized DOM does not do in text. The
    // comparison below works because no model in the rows holds a quote.
    if (model.isEmpty())
        QVERIFY(dom.contains(QLatin1String("No DSO was chosen in this check.")));
    else
        QVERIFY(dom.contains(
            QStringLiteral("<td id=\"dso-model\">%1</td>").arg(model.toHtmlEscaped())));
    if (QString::fromLatin1(QTest::currentDataTag()) == QLatin1String("one No with a comment"))
        QVERIFY(dom.contains(
            QLatin1String("<pre class=\"comment\">trace is shifted\nby one division</pre>")));
    if (QString::fromLatin1(QTest::currentDataTag()) == QLatin1String("hostile strings"))
        QVERIFY(dom.contains(
            QStringLiteral("<pre class=\"comment\">%1</pre>").arg(HostileComment.toHtmlEscaped())));
    const QString shown =
        picture ? QStringLiteral("%1x%2").arg(PictureSize.width()).arg(PictureSize.height())
                : QStringLiteral("none");
    QVERIFY2(dom.contains(QStringLiteral("data-probe=\"%1\"").arg(shown)), qPrintable(shown));
}

void TestReportPage::refusesDamagedReport()
{
    const QString report = m_dir.filePath(QStringLiteral("damaged.rpt"));
    QFile file(report);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // Compresses well and is valid JSON, but has neither the "report" text nor the "binaries"
    // list. The reader must get past decompression and still refuse it.
    file.write(qCompress("{\"log\":\"\"}", 9));
    file.close();
    QProcess reader;
    reader.start(QStringLiteral(REPORTREADER), {QStringLiteral("--html"), report});
    QVERIFY(reader.waitForFinished(60000));
    QCOMPARE(reader.exitCode(), 1);
    QVERIFY(
        QString::fromUtf8(reader.readAllStandardError())
            .startsWith(QStringLiteral("reportreader: %1: not a readable report: ").arg(report)));
    // A refused report must leave no page behind, not even an empty one.
    QVERIFY(!QFileInfo::exists(m_dir.filePath(QStringLiteral("damaged.html"))));
}

// What the page says about a check: each row's patterns must match the
// page (as regular expressions), the texts it must not hold must not.
void TestReportPage::tellsWhy_data()
{
    QTest::addColumn<ReportContent>("content");
    // These are regular expressions, so the parentheses, "*" and "?" of the page's text need a
    // backslash. A dot does not match a line end, as tellsWhy sets no option: a pattern with ".*"
    // has to match within one line of the page.
    QTest::addColumn<QStringList>("patterns");
    // These are compared as plain text, without escaping.
    QTest::addColumn<QStringList>("absent");

    {
        // Only the download fails; the later tests are logged as passed. The verdict line must
        // therefore name the download, and the upload must say that it did not run because of it.
        CheckLog log = checkOf();
        log.call("load_setup");
        log.write("*LRN?");
        log.read(QByteArray(), TimedOut);
        measurementsPass(log);
        screenshotPasses(log);
        QTest::newRow("setup download timed out")
            << log.content
            << QStringList{
                   "<p id=\"verdict-line\" class=\"verdict failed\">Setup download failed: the "
                   "DSO did not answer in time</p>",
                   "<tr class=\"test failed\"><td>Setup download</td><td class=\"result\">"
                   "failed</td><td><p class=\"cause\">timeout \\(BFFF0015\\) on `\\*LRN\\?` "
                   "\\(<a href=\"#line-\\d+\">line \\d+</a>\\)</p><p class=\"panel\">DSO Setup "
                   "failed to download\\.",
                   "<td>Setup download</td>.*?<td><a href=\"#line-\\d+\">line \\d+</a></td></tr>",
                   "<tr class=\"test notrun\"><td>Setup upload</td><td class=\"result\">not "
                   "run</td><td><p class=\"cause\">the setup download failed"}
            << QStringList{"failed: the DSO's answer failed"};
    }
    {
        CheckLog log = checkOf();
        setupsPass(log);
        log.call("get_measure");
        log.write("MEASUrement:MEAS1:VALue?");
        log.read(QByteArray(), TimedOut);
        // The script ends with an error, yet a "Measure Data" line with the value 0 follows in the
        // log. The page must report a failed request and must not show that 0 as a measurement.
        log.scriptError(
            QStringLiteral("Error: The DSO's answer is empty: the read failed or timed out"));
        log.debug(QStringLiteral("Measure Data # 1  : 0"));
        QTest::newRow("measurement whose script failed")
            << log.content
            << QStringList{"<li class=\"failed\">Channel 1: no value, the request failed",
                           "<p class=\"cause\">timeout \\(BFFF0015\\) on "
                           "`MEASUrement:MEAS1:VALue\\?`"}
            << QStringList{"<li>Channel 1: 0</li>"};
    }
    {
        CheckLog log;
        const QString rigol =
            QStringLiteral("RIGOL TECHNOLOGIES,DS1054Z,DS1ZA172215665,00.04.04.SP4");
        // The number beside each script is its answer: -1 declines. Both decline here, which the
        // page counts as "2 declined", while the default choice in the last row shows "claimed it
        // (1), 1 declined".
        log.discovery(Resource, rigol);
        log.choose(Resource, rigol,
                   {{":/devices/tek_mso.js", -1}, {":/devices/rigol_1000z.js", -1}});
        QTest::newRow("identity that nothing serves")
            << log.content
            << QStringList{"<td id=\"built-in\">none serves the maker &quot;RIGOL "
                           "TECHNOLOGIES&quot;</td>",
                           "no driver script claimed the DSO and no built-in class serves its "
                           "maker &quot;RIGOL TECHNOLOGIES&quot;",
                           "<summary>2 declined</summary>",
                           "<tr class=\"test notrun\"><td>Setup download</td><td "
                           "class=\"result\">not run</td><td><p class=\"cause\">the wizard "
                           "tests a DSO of no known maker only with a test file from support",
                           "<p id=\"verdict-line\" class=\"verdict notrun\">No test ran: "}
            << QStringList{"the class for its maker serves"};
    }
    {
        // The identity is 51 bytes, so the discovery's read names a marker
        // whose block stays with the discovery's device.
        CheckLog log = checkOf();
        // "DATA_RECEIVED_1" is 15 characters long. The absent text would appear if the page took
        // the marker's name for the answer and gave its length, instead of saying that the block
        // is not there.
        QTest::newRow("discovery read of a block the report lacks")
            << log.content
            << QStringList{"<td>&larr; read</td><td></td><td class=\"mono\">\\(a block the "
                           "report does not hold\\)</td><td>DATA_RECEIVED_\\d+</td>"}
            << QStringList{"<td>15</td><td class=\"mono\">DATA_RECEIVED_"};
    }
    {
        CheckLog log = checkOf();
        setupsPass(log);
        measurementsPass(log);
        log.call("get_screenshot");
        log.write("HCOPy:DESTination 'MMEM'");
        // The link is lost on a write, and neither a read nor a verdict follows. The cause has to
        // be taken from the write's own status.
        log.write(":HCOPy:IMMediate;", ConnectionLost);
        QTest::newRow("link dropped at the hardcopy")
            << log.content
            << QStringList{"<p id=\"verdict-line\" class=\"verdict failed\">Screenshot failed: "
                           "the DSO dropped the link</p>",
                           "<p class=\"cause\">connection lost \\(BFFF00A6\\) on "
                           "`:HCOPy:IMMediate;` \\(<a href=\"#line-\\d+\">"}
            << QStringList{};
    }
    {
        CheckLog log = checkOf();
        // "BM" is also how a BMP file begins. The setup must still be shown as text and not as a
        // picture.
        QByteArray setup = "BMODE NORMAL;";
        // The start has 13 bytes and each addition 18, so six rounds give 13 + 6 * 18 = 121 bytes.
        // That is longer than the usual 54 bytes of BMP headers, so shortness alone does not rule
        // a picture out.
        while (setup.size() < 120)
            setup += ":CH1:SCALE 1.0E+0;";
        setupsPass(log, setup);
        measurementsPass(log);
        screenshotPasses(log);
        // Seventeen equal warnings must come out as one table row with the count 17 and one link
        // into the log.
        for (int page = 0; page < 17; ++page)
            log.warning(QStringLiteral("This plugin does not support propagateSizeHints()"));
        QTest::newRow("setup beginning with BM, warnings repeated")
            << log.content
            << QStringList{"<h3>Setup downloaded</h3><pre>BMODE NORMAL;",
                           "<tr class=\"warning\"><td>17</td><td><pre>This plugin does not "
                           "support propagateSizeHints\\(\\)</pre></td><td><a "
                           "href=\"#line-\\d+\">line \\d+</a></td></tr>",
                           "<details id=\"scripts\"><summary>:/devices/tek_mso.js claimed it "
                           "\\(1\\), 1 declined</summary>",
                           "<td id=\"built-in\">Tek5000, not used: a driver script serves</td>"}
            << QStringList{"alt=\"block picture\""};
    }
}

void TestReportPage::tellsWhy()
{
    QFETCH(ReportContent, content);
    QFETCH(QStringList, patterns);
    QFETCH(QStringList, absent);

    Page page;
    QVERIFY(
        writePage(QString::fromLatin1(QTest::currentDataTag()).replace(' ', '-'), content, &page));
    for (const QString &pattern : patterns) {
        const QRegularExpression expression(pattern);
        // An invalid expression matches nothing and would look like text missing from the page.
        // This check tells a mistyped pattern apart from a wrong page.
        QVERIFY2(expression.isValid(), qPrintable(pattern));
        QVERIFY2(expression.match(page.html).hasMatch(), qPrintable(pattern));
    }
    for (const QString &text : absent)
        QVERIFY2(!page.html.contains(text), qPrintable(text));
}

// The screenshot as the test read it: a picture that decodes is shown as a
// browser can show it, within what a page embeds; one that does not says so
// and shows its bytes.
void TestReportPage::showsPictures_data()
{
    // The columns must keep the names and types used in tellsWhy_data, because showsPictures runs
    // the body of tellsWhy on these rows.
    QTest::addColumn<ReportContent>("content");
    QTest::addColumn<QStringList>("patterns");
    QTest::addColumn<QStringList>("absent");

    // The common start of the message about an answer that is no picture. Rows add the part that
    // is their own.
    const QStringList broken{
        "<p id=\"screenshot-problem\" class=\"failed\">The answer to the "
        "screenshot \\(\\d+ bytes, "};
    // Used as an absent text where no picture may appear: the problem message alone is not enough
    // if a broken image is shown with it.
    const QStringList shown{"<img id=\"screenshot\""};
    // The first 33 bytes of a PNG are its 8-byte signature and the 25-byte IHDR chunk. The size
    // 1280 by 800 can be read from them although there are no pixels, and the page must not
    // present it as a picture's size.
    QTest::newRow("PNG header without its picture")
        << screenshotOf(pngPicture(QSize(1280, 800)).left(33))
        << (broken + QStringList{"is no picture: it does not decode as PNG"})
        << (shown + QStringList{"1280 &times; 800 pixels"});
    // Only the signature is right, so neither a size nor a format can be read. The absent texts
    // are what an invalid QSize and an empty format name would leave in the page.
    QTest::newRow("PNG signature on HTML")
        << screenshotOf(
               "\x89PNG\r\n\x1a\n<!DOCTYPE html><html><body>Service unavailable"
               "</body></html>\n")
        << broken << (shown + QStringList{"-1 &times; -1", "data:image/;base64"});
    // Bytes without a known signature are still an answer: the page must say that it is no picture
    // and link to the log, not claim that there was no screenshot.
    QTest::newRow("49 bytes of garbage")
        << screenshotOf(QByteArray(49, 'x'))
        << (broken + QStringList{"\\(49 bytes, the log's <a href=\"#line-\\d+\">"})
        << QStringList{"The report holds no screenshot."};
    // The caption still names the format that the DSO sent, while the embedded data has to be PNG.
    QTest::newRow("PPM")
        << screenshotOf(ppmPicture(PictureSize))
        << QStringList{"16 &times; 9 pixels, PPM, .*The picture is converted from PPM to PNG",
                       "<img id=\"screenshot\" class=\"fit\" alt=\"screenshot\" "
                       "src=\"data:image/png;base64,"}
        << QStringList{"data:image/ppm"};
    // The size and format are still told, but the image tag must be missing and the reason given
    // with the number of bytes.
    QTest::newRow("larger than a page embeds")
        << screenshotOf(noisePng(QSize(2500, 2400)))
        << QStringList{"2500 &times; 2400 pixels, PNG, .*The picture is left out: its \\d+ bytes "
                       "are more than the page still embeds"}
        << shown;
}

void TestReportPage::showsPictures()
{
    // QFETCH looks columns up by name in the row now running, so the shared body finds this test's
    // data. A failed check returns only from tellsWhy, so a statement added after this call would
    // still run.
    tellsWhy();
}

// Three reports in a folder and its subfolder, one of them damaged, and one
// more named alone: one row each, sorted by maker and model, each readable
// one linked to its own page; the .csv holds the same.
bool TestReportPage::writeSummary(QString *html, QString *csv, QString *error)
{
    const QDir folder(m_dir.filePath(QStringLiteral("summary-in")));
    // Also creates summary-in itself. Both summary tests come through here with the same folder,
    // so the second call overwrites the files of the first.
    folder.mkpath(QStringLiteral("sub"));
    const QPair<QString, ReportContent> reports[] = {
        {QStringLiteral("sub/passed.rpt"), check(Run::AllPassed)},
        {QStringLiteral("failed.rpt"), check(Run::FailurePanels)},
    };
    for (const auto &report : reports) {
        QFile file(folder.filePath(report.first));
        if (!file.open(QIODevice::WriteOnly) || !ReportWriter::write(report.second, &file))
            return false;
    }
    QFile damaged(folder.filePath(QStringLiteral("damaged.rpt")));
    QFile alone(m_dir.filePath(QStringLiteral("alone.rpt")));
    if (!damaged.open(QIODevice::WriteOnly) || damaged.write("<!DOCTYPE html>") < 0 ||
        !alone.open(QIODevice::WriteOnly) || !ReportWriter::write(check(Run::ScreenshotNo), &alone))
        return false;
    // Closes both files so that their content is on disk before the reader starts.
    damaged.close();
    alone.close();

    const QString page = m_dir.filePath(QStringLiteral("out/reports.html"));
    // The folder for the output is made here, before the reader is told to write into it. The .csv
    // and the folder reports-pages then appear beside the page, named after it.
    QDir().mkpath(m_dir.filePath(QStringLiteral("out")));
    QProcess reader;
    reader.start(QStringLiteral(REPORTREADER), {QStringLiteral("--summary"), folder.path(),
                                                alone.fileName(), QStringLiteral("-o"), page});
    // One of the four reports is damaged on purpose, and the reader is still expected to exit with
    // 0: a bad report becomes a row and does not end the summary.
    if (!reader.waitForFinished(60000) || reader.exitCode() != 0) {
        *error = QString::fromUtf8(reader.readAllStandardError());
        return false;
    }
    QFile htmlFile(page);
    QFile csvFile(m_dir.filePath(QStringLiteral("out/reports.csv")));
    if (!htmlFile.open(QIODevice::ReadOnly) || !csvFile.open(QIODevice::ReadOnly))
        return false;
    *html = QString::fromUtf8(htmlFile.readAll());
    *csv = QString::fromUtf8(csvFile.readAll());
    return true;
}

void TestReportPage::summarizes()
{
    QString html, csv, error;
    QVERIFY2(writeSummary(&html, &csv, &error), qPrintable(error));
    // One row of headings and one for each of the four reports, the damaged one included.
    QCOMPARE(html.count(QStringLiteral("<tr")), 1 + 4);
    QVERIFY(
        html.contains(QLatin1String("<tr class=\"damaged\"><td>damaged.rpt</td><td>not a "
                                    "readable report: not a Tarvik report")));
    QVERIFY(
        html.contains(QLatin1String("<td><a href=\"reports-pages/failed.html\">failed.rpt"
                                    "</a></td><td>Setup download failed: the DSO did not "
                                    "answer in time")));
    QVERIFY(
        html.contains(QLatin1String("<td class=\"failed\">failed: timeout (BFFF0015) on "
                                    "`MEASUrement:MEAS1:VALue?`</td>")));
    for (const char *name : {"passed.html", "failed.html", "alone.html"})
        QVERIFY2(QFileInfo::exists(
                     m_dir.filePath(QStringLiteral("out/reports-pages/") + QLatin1String(name))),
                 name);

    // The lines end with CR LF; skipping empty parts drops the empty piece after the last one. The
    // count holds as long as no field contains such a line end itself.
    const QStringList lines = csv.split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), 1 + 4);
    QCOMPARE(lines.first(), QStringLiteral("Report,Verdict,Maker,Model,Firmware,Driver,VISA "
                                           "library,Program version,Setup download,Setup "
                                           "upload,Measurements,Screenshot"));
    // The rows are sorted by maker and model. The damaged report has neither, so the last line has
    // to be one of the readable Tektronix reports.
    QVERIFY(lines.last().contains(
        QLatin1String("TEKTRONIX,MSO58LP,CF:91.1CT FV:1.44.3.433,:/devices/tek_mso.js,")));
    // A .csv field that holds quotes is put in quotes and its own quotes are doubled, so "No" at
    // the end of the field closes with three quotes in a row.
    QVERIFY(csv.contains(QLatin1String("\"Screenshot failed: the user answered \"\"No\"\"\"")));
}

// The summary as a person sees it: the rows' cells in chromium's DOM.
void TestReportPage::summaryReadsInBrowser()
{
    const QString unavailable = browserUnavailable();
    if (!unavailable.isEmpty())
        QSKIP(qPrintable(unavailable));
    QString html, csv, error, dom;
    QVERIFY2(writeSummary(&html, &csv, &error), qPrintable(error));
    // Loads the page as the reader wrote it, policy included: there is no picture to measure here,
    // so no probe is added.
    QVERIFY2(dumpDom(m_dir.filePath(QStringLiteral("out/reports.html")), &dom, &error),
             qPrintable(error));
    QCOMPARE(dom.count(QStringLiteral("<tr")), 1 + 4);
    QVERIFY(
        dom.contains(QLatin1String("<td class=\"rejected\">failed: the user answered "
                                   "\"No\"</td>")));
    QVERIFY(dom.contains(QLatin1String("<a href=\"reports-pages/passed.html\">passed.rpt</a>")));
}

QString TestReportPage::browserUnavailable()
{
    // The outcome is kept for the life of the test object, so chromium is tried once and not again
    // for each row.
    if (m_browserProblem)
        return *m_browserProblem;
    // From here on the value counts as known. It stays empty if nothing below finds a problem,
    // which callers read as "chromium works".
    m_browserProblem = QString();
    if (QStandardPaths::findExecutable(QStringLiteral("chromium")).isEmpty()) {
        m_browserProblem =
            QStringLiteral("chromium is not installed (scripts/install-deps.sh installs it)");
        return *m_browserProblem;
    }
    // A page of no interest: if chromium cannot show even this, it cannot
    // run on this machine, which is no fault of the pages.
    const QString plain = m_dir.filePath(QStringLiteral("plain.html"));
    QFile file(plain);
    QString dom, error;
    // The flush matters because the file is still open while chromium reads it. The conditions run
    // from left to right, so chromium starts only once the page is on disk.
    if (!file.open(QIODevice::WriteOnly) || file.write("<p>plain</p>") < 0 || !file.flush() ||
        !dumpDom(plain, &dom, &error) || !dom.contains(QLatin1String("<p>plain</p>")))
        m_browserProblem = QStringLiteral("chromium cannot run here: ") + error;
    return *m_browserProblem;
}

// Loads the page in headless chromium, which reaches no network: it runs in
// a network namespace of its own where one can be made, and is told to stay
// off the network and resolve no name either way.
bool TestReportPage::dumpDom(const QString &page, QString *dom, QString *error)
{
    // A fresh profile for each call keeps chromium away from the user's own profile and from what
    // an earlier page left. It is removed when the function returns, after the browser has ended.
    QTemporaryDir profile;
    QStringList command{QStringLiteral("chromium"),
                        QStringLiteral("--headless"),
                        QStringLiteral("--no-sandbox"),
                        QStringLiteral("--disable-gpu"),
                        QStringLiteral("--disable-quic"),
                        QStringLiteral("--no-first-run"),
                        QStringLiteral("--disable-background-networking"),
                        QStringLiteral("--disable-component-update"),
                        QStringLiteral("--disable-sync"),
                        QStringLiteral("--host-resolver-rules=MAP * ~NOTFOUND"),
                        QStringLiteral("--user-data-dir=") + profile.path(),
                        QStringLiteral("--dump-dom"),
                        QUrl::fromLocalFile(page).toString()};
    QProcess isolation;
    // A trial run: "true" does nothing, so its exit code tells only whether a network namespace
    // can be made here. Without the right to do so, or without unshare, chromium is started
    // directly.
    isolation.start(QStringLiteral("unshare"), {QStringLiteral("--net"), QStringLiteral("true")});
    if (isolation.waitForFinished(30000) && isolation.exitStatus() == QProcess::NormalExit &&
        isolation.exitCode() == 0)
        command = QStringList{QStringLiteral("unshare"), QStringLiteral("--net")} + command;
    QProcess browser;
    // start() takes the arguments by reference, so takeFirst() has removed the program's name from
    // the list before start() reads it, in whichever order the two arguments are evaluated.
    browser.start(command.takeFirst(), command);
    // Also fails when the program could not be started or is still running after two minutes.
    if (!browser.waitForFinished(120000) || browser.exitStatus() != QProcess::NormalExit ||
        browser.exitCode() != 0) {
        *error = QStringLiteral("chromium did not load %1: %2")
                     .arg(page, QString::fromLocal8Bit(browser.readAllStandardError()));
        return false;
    }
    *dom = QString::fromUtf8(browser.readAllStandardOutput());
    return true;
}

QTEST_GUILESS_MAIN(TestReportPage)
#include "tst_reportpage.moc"
