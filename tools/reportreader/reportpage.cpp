/*
 * Turns a parsed report and the story drawn from its log into one HTML page that needs no script
 * and no other file. The html() functions hand both to a PageWriter, whose write() runs the
 * section writers in a fixed order; each appends its markup to a shared byte buffer that is
 * returned at the end. Text from the report is escaped where it enters the markup. Sections refer
 * to each other by anchors made from log line numbers and block indexes. Embedded pictures share
 * one budget, so the order of the sections also decides which pictures get room first.
 */
#include "reportpage.h"

#include "debugtext.h"
#include "reportpicture.h"
#include "reportstory.h"
#include "visa/visatypes.h"

#include <QHash>

#include <algorithm>

namespace ReportPage {

namespace {

using ReportStory::Entry;
using ReportStory::Kind;
using ReportStory::Level;
using ReportStory::Outcome;

// Blocks above this are shown folded; above the cut, only their first and
// last CutKeep bytes are shown.
constexpr int FoldBytes = 4096;
constexpr int CutBytes = 65536;
// Twice this must stay below CutBytes, or the first and last parts would overlap and the count of
// bytes not shown would be wrong. The smallest block that is cut, 65537 bytes, leaves out 57345.
constexpr int CutKeep = 4096;
// The first bytes of a write or read shown in the I/O table.
constexpr int HeadBytes = 48;
// Points drawn of a waveform, however many it holds.
constexpr int MaxPlotPoints = 2000;
// Picture bytes one page embeds in all; pictures beyond are left out, and
// the page says so.
constexpr qint64 MaxEmbeddedBytes = 16 * 1024 * 1024;

// Pictures show 200 pixels high, as the wizard's screenshot page shows them,
// and at full size once clicked (the :target rule), without a script.
const char Style[] = R"(
body{font:14px/1.4 sans-serif;margin:1em 2em;color:#222}
h1{font-size:1.5em}h2{font-size:1.25em;border-bottom:1px solid #ccc;margin-top:2em}
table{border-collapse:collapse;margin:.5em 0}td,th{border:1px solid #ccc;padding:2px 6px;vertical-align:top;text-align:left}
th{background:#f2f2f2}pre,.mono{font:12px/1.3 monospace;white-space:pre-wrap;word-break:break-all;margin:0}
.passed{background:#dff5df}.rejected,.failed{background:#fbdcdc}.notrun{background:#eee;color:#555}
p.verdict{font-size:1.15em;font-weight:bold;padding:.3em .6em;border-radius:3px}
tr.warning td{background:#fff3cd}tr.critical td,tr.fatal td,tr.error td{background:#f8d0d0}
img.fit{height:200px;width:auto;border:1px solid #999;cursor:zoom-in}img.fit:target{height:auto;cursor:auto}
.note{color:#555}details{margin:.3em 0}summary{cursor:pointer}
#only-problems:checked~table tr.debug{display:none}
svg{border:1px solid #ccc;background:#fafafa}
)";

// The names serve both as the text of the log's Level column and as the CSS classes of table rows.
// A name changed here needs the same change in Style, where tr.debug also decides what the log's
// checkbox hides.
const struct
{
    Level level;
    const char *name;
} LevelNames[] = {
    {Level::Debug, "debug"},
    {Level::Warning, "warning"},
    {Level::Critical, "critical"},
    {Level::Fatal, "fatal"},
};

// Each Outcome needs a row: writeTests() uses the row it finds without a check for the end of the
// table. The css names are classes in Style; the texts go into the page unescaped.
const struct
{
    Outcome outcome;
    const char *css;
    const char *text;
} OutcomeTexts[] = {
    {Outcome::Passed, "passed", "passed"},
    {Outcome::Rejected, "rejected", "failed: the user answered \"No\""},
    {Outcome::Failed, "failed", "failed"},
    {Outcome::NotRun, "notrun", "not run"},
};

// Markup characters and double quotes become entities, so the result can stand in an element or in
// a double-quoted attribute. Use it once per text: a second pass would turn "&lt;" into "&amp;lt;"
// and show the entity itself.
QString esc(const QString &text)
{
    return text.toHtmlEscaped();
}

// A level without a row in LevelNames is shown as "debug", so its log line would be hidden by the
// checkbox for warnings and errors.
const char *levelName(Level level)
{
    for (const auto &entry : LevelNames) {
        if (entry.level == level)
            return entry.name;
    }
    return "debug";
}

// The status arrives as a signed 64-bit number, while VISA statuses are 32 bits wide and negative
// for errors. The cast keeps the low 32 bits: -1073807339 becomes bfff0015, not a run of sixteen
// digits.
QString statusText(qint64 status)
{
    return QStringLiteral("%1 (%2)")
        .arg(ReportStory::statusName(status))
        .arg(quint32(status), 8, 16, QLatin1Char('0'));
}

// Printable ASCII as it is, every other byte as a dot.
QString asciiOf(const QByteArray &bytes)
{
    // Starts as all dots, so the loop only has to set the printable characters. The text is as
    // long as the bytes, one character for each.
    QString text(bytes.size(), QLatin1Char('.'));
    for (int i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        // Bytes from 0x80 up stay dots whether char is signed or not: as negative numbers they
        // fail the first test, as positive ones the second.
        if (c >= 0x20 && c < 0x7f)
            text[i] = QLatin1Char(c);
    }
    return text;
}

// The numbers of a text waveform, read straight from its bytes: "1.5,2,-3"
// or one per line. Nothing but the numbers drawn is kept, however large the
// block.
class WaveformNumbers
{
public:
    // Only a reference is kept, so the data must outlive this object; a temporary passed here
    // would leave it dangling.
    explicit WaveformNumbers(const QByteArray &data) : m_data(data) {}

    // Calls visit(index, value) for each finite number, in order.
    template <typename Visit>
    void forEach(Visit visit) const
    {
        // One buffer serves all the numbers: with the room reserved once, a large waveform does
        // not cost an allocation for each value.
        QByteArray token;
        token.reserve(MaxTokenBytes);
        qint64 index = 0;
        const char *const end = m_data.constData() + m_data.size();
        // The loop has no step of its own because the two inner loops move c. Each pass consumes
        // at least one byte, a separator or part of a token, so it ends on any content.
        for (const char *c = m_data.constData(); c < end;) {
            while (c < end && isSeparator(*c))
                ++c;
            const char *const begin = c;
            while (c < end && !isSeparator(*c))
                ++c;
            // The token is empty when only separators were left at the end. One longer than
            // MaxTokenBytes is passed over whole, since c already stands behind it; its remainder
            // is not read as another number.
            if (c == begin || c - begin > MaxTokenBytes)
                continue;
            token.resize(int(c - begin));
            std::copy(begin, c, token.data());
            bool ok = false;
            // QByteArray's conversion uses the C locale, so "1.5" is read alike on a system whose
            // decimal sign is a comma.
            const double value = token.toDouble(&ok);
            // The index counts visited values, not tokens: "1.5,abc,2" visits (0, 1.5) and (1, 2).
            // Infinities and NaN are dropped because they would spoil the range and the
            // coordinates in writePlot().
            if (ok && qIsFinite(value))
                visit(index++, value);
        }
    }

private:
    static constexpr int MaxTokenBytes = 64;
    // Runs of separators count as one, so "\r\n" line ends and "1,,2" give no empty value between
    // the numbers.
    static bool isSeparator(char c)
    {
        return c == ',' || c == ';' || c == ' ' || c == '\t' || c == '\n' || c == '\r';
    }

    const QByteArray &m_data;
};

// Serves for a single page: write() appends to m_page and the pictures use up m_embedBudget, so a
// second call would return the first page followed by another. The report and the story are held
// by reference and must outlive the writer.
class PageWriter
{
public:
    PageWriter(const ReportFile::Report &report, const ReportStory::Story &story,
               const QString &reportName)
        : m_report(report),
          m_story(story),
          m_names(ReportFile::fileNames(report.blocks)),
          m_reportName(reportName)
    {
    }

    QByteArray write()
    {
        // The charset declared here has to match add(), which appends UTF-8.
        add(QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"));
        // Nothing the page holds may reach out, even if a browser misread it.
        add(
            QStringLiteral("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src "
                           "'none'; img-src data:; style-src 'unsafe-inline'\">"));
        // The policy above admits data: pictures and this inline style; a script or an external
        // stylesheet added to the page would be blocked. Both texts go into one arg() call, which
        // fills all places at once: a "%2" in the report's name stays as it is, where a chained
        // arg() would replace it.
        add(QStringLiteral("<title>Tarvik report %1</title><style>%2</style></head><body>")
                .arg(esc(m_reportName), QString::fromLatin1(Style)));
        add(QStringLiteral("<h1>Tarvik check report <span class=\"mono\">%1</span></h1>")
                .arg(esc(m_reportName)));
        add(QStringLiteral("<p id=\"verdict-line\" class=\"verdict %1\">%2</p>")
                .arg(verdictClass(), esc(m_story.verdict)));
        add(QStringLiteral("<p class=\"note\">%1 log messages, %2 data blocks. <a "
                           "href=\"#seen\">What the user saw</a> &middot; <a href=\"#io\">I/O</a> "
                           "&middot; <a href=\"#discovery\">Discovery</a> &middot; <a "
                           "href=\"#log\">Log</a> &middot; <a href=\"#blocks\">Blocks</a></p>")
                .arg(m_story.entries.size())
                .arg(m_report.blocks.size()));
        // The order matters beyond layout. writeSeen() comes before writeBlocks(), so the
        // screenshot asks for its share of the picture budget before the full list of blocks. The
        // tables of the sections before writeLog() also have rows of class "debug", and stay out
        // of reach of the log's checkbox only because they stand before it.
        writeVerdict();
        writeSeen();
        writeIo();
        writeDiscovery();
        writeLog();
        writeBlocks();
        add(QStringLiteral("</body></html>\n"));
        return m_page;
    }

private:
    // Takes finished markup: escaping is up to the caller. The Base64 of pictures bypasses this
    // and goes straight into m_page, which spares megabytes a detour through UTF-16.
    void add(const QString &html) { m_page += html.toUtf8(); }

    // One bad result outweighs any number of good ones, hence two passes: Passed, NotRun, Rejected
    // gives "failed", while Passed, NotRun gives "passed". A story without tests gives "notrun".
    // The results are class names in Style.
    QString verdictClass() const
    {
        for (const ReportStory::Test &test : m_story.tests) {
            if (test.outcome == Outcome::Failed || test.outcome == Outcome::Rejected)
                return QStringLiteral("failed");
        }
        for (const ReportStory::Test &test : m_story.tests) {
            if (test.outcome == Outcome::Passed)
                return QStringLiteral("passed");
        }
        return QStringLiteral("notrun");
    }

    // Takes an index into the story's entries, not a line number; the entry's own line makes the
    // anchor, matching the row ids of writeLog(). The index must be valid, so callers whose index
    // may be -1 check it first. The result is markup and must not be escaped again.
    QString lineLink(int entry) const
    {
        const int line = m_story.entries.at(entry).line;
        return QStringLiteral("<a href=\"#line-%1\">line %1</a>").arg(line);
    }

    // The anchor uses the block's index, as the headings of writeBlocks() do, because markers can
    // recur and would not tell two blocks apart. The index must be valid: -1 for "no block" has to
    // be handled before the call.
    QString blockLink(int block) const
    {
        return QStringLiteral("<a href=\"#block-%1\">%2</a>")
            .arg(block)
            .arg(esc(m_report.blocks.at(block).marker));
    }

    // Only the value is escaped here, so pass it raw, and pass nothing from the report as name or
    // id. An empty value becomes the note "not in the report".
    void fact(const QString &name, const QString &value, const QString &id = QString())
    {
        add(QStringLiteral("<tr><th>%1</th><td%2>%3</td></tr>")
                .arg(name, id.isEmpty() ? QString() : QStringLiteral(" id=\"%1\"").arg(id),
                     value.isEmpty()
                         ? QStringLiteral("<span class=\"note\">not in the report</span>")
                         : esc(value)));
    }

    void writeVerdict()
    {
        add(QStringLiteral("<h2 id=\"verdict\">Verdict</h2><table class=\"facts\">"));
        const ReportStory::Dso &dso = m_story.dso;
        if (m_story.dsoChosen) {
            fact(QStringLiteral("Maker"), dso.maker, QStringLiteral("dso-maker"));
            fact(QStringLiteral("Model"), dso.model, QStringLiteral("dso-model"));
            fact(QStringLiteral("Serial"), dso.serial, QStringLiteral("dso-serial"));
            fact(QStringLiteral("Firmware"), dso.firmware, QStringLiteral("dso-firmware"));
            fact(QStringLiteral("Address"), dso.address, QStringLiteral("dso-address"));
            fact(QStringLiteral("Resource"), dso.resource, QStringLiteral("dso-resource"));
            fact(QStringLiteral("Driver"), m_story.driver, QStringLiteral("driver"));
            writeDriverWhy();
        } else {
            add(
                QStringLiteral("<tr><th>DSO</th><td id=\"dso-none\">No DSO was chosen in this "
                               "check.</td></tr>"));
        }
        fact(QStringLiteral("VISA library"), m_story.visaLibrary, QStringLiteral("visa"));
        // Without a version the whole value is left empty, so that fact() writes its note instead
        // of a lone " on " and the platform.
        fact(QStringLiteral("Program version"),
             m_story.version.isEmpty()
                 ? QString()
                 : QStringLiteral("%1 on %2").arg(m_story.version, m_story.platform),
             QStringLiteral("version"));
        fact(QStringLiteral("Machine ID"), m_story.machineId, QStringLiteral("machine-id"));
        if (!m_story.machineInfo.isEmpty()) {
            add(QStringLiteral("<tr><th>Machine</th><td><details><summary>hardware information"
                               "</summary><pre>%1</pre></details></td></tr>")
                    .arg(esc(m_story.machineInfo)));
        }
        add(QStringLiteral("</table>"));
        writeTests();
    }

    // The driver chosen and why; the scripts' answers folded behind one
    // line, the chosen one first.
    void writeDriverWhy()
    {
        // Opens a table row that is closed further down; what is added in between must stay valid
        // inside that one cell.
        add(QStringLiteral("<tr><th>Why this driver</th><td><ul>"));
        for (const QString &reason : m_story.driverWhy)
            add(QStringLiteral("<li>%1</li>").arg(esc(reason)));
        add(QStringLiteral("</ul>"));
        if (!m_story.scripts.isEmpty()) {
            // A priority of zero or less counts as declined. With priorities 10, 5, 0, 0 and the
            // first script chosen, the summary says "claimed it (10), 2 declined"; the script with
            // 5 is in neither part and appears only in the table.
            const int declined = int(std::count_if(
                m_story.scripts.cbegin(), m_story.scripts.cend(),
                [](const ReportStory::Script &script) { return script.priority <= 0; }));
            const QString chosen =
                m_story.chosenScript >= 0
                    ? QStringLiteral("%1 claimed it (%2), ")
                          .arg(esc(m_story.scripts.at(m_story.chosenScript).path))
                          .arg(m_story.scripts.at(m_story.chosenScript).priority)
                    : QString();
            add(QStringLiteral("<details id=\"scripts\"><summary>%1%2 declined</summary><table>"
                               "<tr><th>Driver script</th><th>match_dso()</th></tr>")
                    .arg(chosen)
                    .arg(declined));
            for (const ReportStory::Script &script : m_story.scripts)
                add(QStringLiteral("<tr><td class=\"mono\">%1</td><td>%2</td></tr>")
                        .arg(esc(script.path))
                        .arg(script.priority));
            add(QStringLiteral("</table></details>"));
        }
        add(QStringLiteral("</td></tr>"));
        // The empty class is tested first, because a chosen script does not imply that a built-in
        // class exists for the maker. The maker stays unescaped here since fact() escapes the
        // finished sentence.
        const QString builtIn =
            m_story.builtInClass.isEmpty()
                ? QStringLiteral("none serves the maker \"%1\"").arg(m_story.dso.maker)
            : m_story.chosenScript >= 0
                ? QStringLiteral("%1, not used: a driver script serves").arg(m_story.builtInClass)
                : QStringLiteral("%1 served the tests").arg(m_story.builtInClass);
        fact(QStringLiteral("Built-in class"), builtIn, QStringLiteral("built-in"));
    }

    void writeTests()
    {
        add(
            QStringLiteral("<table id=\"tests\"><tr><th>Test</th><th>Result</th><th>Why, and "
                           "what the user saw or said</th><th>Time</th><th>In the log</th></tr>"));
        for (const ReportStory::Test &test : m_story.tests) {
            const auto &outcome =
                *std::find_if(std::begin(OutcomeTexts), std::end(OutcomeTexts),
                              [&test](const auto &entry) { return entry.outcome == test.outcome; });
            // Collects finished markup, each part escaped as it is added, and so goes into the row
            // below without esc().
            QString details;
            if (!test.cause.text.isEmpty())
                details += QStringLiteral("<p class=\"cause\">%1%2</p>")
                               .arg(esc(test.cause.text),
                                    test.cause.entry >= 0
                                        ? QStringLiteral(" (%1)").arg(lineLink(test.cause.entry))
                                        : QString());
            if (!test.panel.isEmpty())
                details += QStringLiteral("<p class=\"panel\">%1</p>").arg(esc(test.panel));
            if (test.outcome == Outcome::Rejected)
                details += QStringLiteral("<p>Comment:</p><pre class=\"comment\">%1</pre>")
                               .arg(esc(test.comment));
            // A negative time or entry index means that the log gave none, and leaves the cell
            // blank. A time of 1234 milliseconds is shown as "1.23 s".
            add(QStringLiteral("<tr class=\"test %1\"><td>%2</td><td class=\"result\">%3</td>"
                               "<td>%4</td><td class=\"time\">%5</td><td>%6</td></tr>")
                    .arg(QString::fromLatin1(outcome.css), esc(test.name),
                         QString::fromLatin1(outcome.text), details,
                         test.milliseconds >= 0
                             ? QStringLiteral("%1 s").arg(test.milliseconds / 1000.0, 0, 'f', 2)
                             : QString(),
                         test.entry >= 0 ? lineLink(test.entry) : QString()));
        }
        add(
            QStringLiteral("</table><p class=\"note\">A test's time is that of its request to "
                           "the DSO, as the log gives it; reports of older versions give "
                           "none.</p>"));
    }

    void writeSeen()
    {
        add(QStringLiteral("<h2 id=\"seen\">What the user saw</h2><h3>Screenshot</h3>"));
        writeScreenshot();

        add(QStringLiteral("<h3>Measurements</h3>"));
        if (m_story.measurements.isEmpty())
            add(
                QStringLiteral("<p class=\"note\">The log names no measured value; the answers "
                               "are in the I/O below.</p>"));
        else {
            add(QStringLiteral("<ul id=\"measurements\">"));
            for (const ReportStory::Measurement &value : m_story.measurements) {
                if (value.failed)
                    add(QStringLiteral("<li class=\"failed\">Channel %1: no value, the request "
                                       "failed (the log shows %2)</li>")
                            .arg(value.channel)
                            .arg(esc(value.value)));
                else
                    add(QStringLiteral("<li>Channel %1: %2</li>")
                            .arg(value.channel)
                            .arg(esc(value.value)));
            }
            add(QStringLiteral("</ul>"));
        }

        seenBlock(QStringLiteral("Setup downloaded"), m_story.setupRead);
        seenBlock(QStringLiteral("Setup uploaded"), m_story.setupWritten);
        if (!m_story.waveforms.isEmpty()) {
            add(QStringLiteral("<h3>Waveforms</h3>"));
            for (int block : m_story.waveforms)
                writePlot(block);
        }
    }

    // The answer the screenshot test read: the picture when it decodes, else
    // why not and its bytes.
    void writeScreenshot()
    {
        // The story's screenshot is an index into its log entries, not into the blocks; -1 stands
        // for none. The entry may point to a block or carry the answer in the log line itself, and
        // the text below links to whichever holds it.
        if (m_story.screenshot < 0) {
            add(QStringLiteral("<p class=\"note\">The report holds no screenshot.</p>"));
            return;
        }
        const Entry &read = m_story.entries.at(m_story.screenshot);
        const QByteArray bytes =
            ReportStory::withoutBlockHeader(ReportStory::payloadBytes(m_report, read));
        const QString where =
            read.block >= 0 ? QStringLiteral("block %1").arg(blockLink(read.block))
                            : QStringLiteral("the log's %1").arg(lineLink(m_story.screenshot));
        // Three results are told apart below: no picture, a picture that decodes but is not
        // embedded, and one that is embedded. The budget is passed by pointer because it is shared
        // with the pictures of writeBlockContent().
        const ReportPicture::Picture picture = ReportPicture::read(bytes, &m_embedBudget);
        if (!picture.decodes) {
            add(QStringLiteral("<p id=\"screenshot-problem\" class=\"failed\">The answer to the "
                               "screenshot (%1 bytes, %2) is no picture: %3. Its bytes:</p>")
                    .arg(bytes.size())
                    .arg(where, esc(picture.problem)));
            writeBytes(bytes);
            return;
        }
        // The two numbers are filled in first and the texts together in the last call, so a "%" in
        // a marker or a note is not taken for a place to fill.
        add(QStringLiteral("<p>%1 &times; %2 pixels, %3, %4; shown 200 pixels high as the "
                           "wizard's page showed it: click it for its full size.%5</p>")
                .arg(picture.size.width())
                .arg(picture.size.height())
                .arg(esc(picture.format.toUpper()), where,
                     picture.note.isEmpty()
                         ? QString()
                         : QStringLiteral(" The picture is %1.").arg(esc(picture.note))));
        // The line above has already given the size, the format and any note, so a picture that
        // was not embedded simply ends here.
        if (picture.embedded.isEmpty())
            return;
        // The link points at the picture's own id: following it makes the picture the page's
        // :target, and the style then drops the fixed height. The src attribute stays open until
        // the Base64 has been appended.
        add(QStringLiteral("<a href=\"#screenshot\"><img id=\"screenshot\" class=\"fit\" "
                           "alt=\"screenshot\" src=\"data:image/%1;base64,")
                .arg(picture.embeddedType));
        m_page += picture.embedded.toBase64();
        add(QStringLiteral("\"></a>"));
    }

    // A negative index means that the story found no such block. The title goes in unescaped, so
    // it must be a fixed text.
    void seenBlock(const QString &title, int block)
    {
        add(QStringLiteral("<h3>%1</h3>").arg(title));
        if (block < 0)
            add(QStringLiteral("<p class=\"note\">No block of the report holds it.</p>"));
        else
            writeBlockContent(block);
    }

    // Two passes over the block's numbers: their count and range, then the
    // points drawn.
    void writePlot(int block)
    {
        const WaveformNumbers numbers(m_report.blocks.at(block).data);
        qint64 count = 0;
        double low = 0.0, high = 0.0;
        // The first value seeds both ends of the range. Starting from 0 instead would squeeze a
        // waveform between 4.9 and 5.1 into a sliver at the top of the plot.
        numbers.forEach([&](qint64 index, double value) {
            low = index == 0 ? value : qMin(low, value);
            high = index == 0 ? value : qMax(high, value);
            ++count;
        });
        add(QStringLiteral("<p>Block %1: %2 points</p>")
                .arg(blockLink(block), QString::number(count)));
        // A line needs two points, and a single one would make the division by count - 1 below a
        // division by zero.
        if (count < 2)
            return;
        // A flat waveform has no range to scale by; with a span of 1 it is drawn along the bottom
        // edge instead of dividing by zero.
        const double span = high > low ? high - low : 1.0;
        // Rounded up, so that no more than MaxPlotPoints are drawn: 2000 numbers give step 1, 2001
        // give step 2 and 1001 points, 5000 give step 3 and 1667 points.
        const qint64 step = (count + MaxPlotPoints - 1) / MaxPlotPoints;
        const double width = 800.0, height = 200.0;
        QString points;
        // Y is turned over because SVG counts downwards: 0, 5, 10 becomes "0.0,200.0 400.0,100.0
        // 800.0,0.0". A peak that falls between two steps is not drawn, but it still counts in the
        // range printed below the plot, which comes from all the numbers.
        numbers.forEach([&](qint64 index, double value) {
            if (index % step == 0)
                points += QStringLiteral("%1,%2 ")
                              .arg(width * double(index) / double(count - 1), 0, 'f', 1)
                              .arg(height - height * (value - low) / span, 0, 'f', 1);
        });
        add(QStringLiteral("<svg class=\"waveform\" width=\"%1\" height=\"%2\" viewBox=\"0 0 %1 "
                           "%2\"><polyline fill=\"none\" stroke=\"#1565c0\" points=\"%3\"/></svg>"
                           "<p class=\"note\">from %4 to %5</p>")
                .arg(width)
                .arg(height)
                .arg(points)
                .arg(low)
                .arg(high));
    }

    void writeIo()
    {
        add(
            QStringLiteral("<h2 id=\"io\">I/O with the DSOs</h2><p class=\"note\">Every write "
                           "and read of each VISA session, in the order of the log; a read's "
                           "status says whether the answer came. Errors are marked.</p>"));
        // Tells whether a session's table is open. The table is closed when the next session
        // begins or after the last entry, since nothing else here marks the end of a session.
        bool open = false;
        // The latest timeout logged, -1 until there is one. A new session does not reset it.
        qint64 timeout = -1;
        for (int i = 0; i < m_story.entries.size(); ++i) {
            const Entry &entry = m_story.entries.at(i);
            if (entry.kind == Kind::SessionOpened) {
                if (open)
                    add(QStringLiteral("</table>"));
                add(QStringLiteral("<h3>Session %1 (%2)%3</h3><table class=\"io\"><tr><th>Log"
                                   "</th><th>Direction</th><th>Bytes</th><th>First bytes</th>"
                                   "<th>Block</th><th>Status</th></tr>")
                        .arg(esc(DebugText::unquote(entry.payload)), lineLink(i),
                             i == m_story.dso.entry ? QStringLiteral(": the chosen DSO")
                                                    : QString()));
                open = true;
                continue;
            }
            // Noted before the check for an open session, so that a timeout logged ahead of the
            // first session still shows beside a failed read later.
            if (entry.kind == Kind::Timeout)
                timeout = entry.status;
            if (!open)
                continue;
            ioRow(i, timeout);
        }
        if (open)
            add(QStringLiteral("</table>"));
        else
            add(QStringLiteral("<p class=\"note\">No VISA session was opened.</p>"));
    }

    void ioRow(int index, qint64 timeout)
    {
        const Entry &entry = m_story.entries.at(index);
        QString direction, status;
        // An entry logged above debug level is marked whatever its kind; a bad read status is
        // marked below even when logged as debug.
        bool error = entry.level != Level::Debug;
        switch (entry.kind) {
            case Kind::Write:
                direction = QStringLiteral("&rarr; write");
                break;
            case Kind::WriteFailed:
                direction = QStringLiteral("&rarr; write");
                status = QStringLiteral("write failed");
                break;
            case Kind::Read:
                direction = QStringLiteral("&larr; read");
                break;
            // VISA statuses are negative for errors, while zero and positive ones are success and
            // completion codes. The timeout in force is added because it tells how long a read
            // that timed out had waited.
            case Kind::ReadStatus:
                // Only the statuses that end an answer badly get a row.
                if (entry.status >= VI_SUCCESS)
                    return;
                error = true;
                status =
                    statusText(entry.status) +
                    (timeout >= 0 ? QStringLiteral(", timeout %1 ms").arg(timeout) : QString());
                break;
            case Kind::Timeout:
                direction = QStringLiteral("timeout");
                status = QStringLiteral("%1 ms").arg(entry.status);
                break;
            case Kind::IoFailed:
                status = entry.text;
                break;
            // Entries of other kinds, such as discovery, get no row here; writeLog() still lists
            // them.
            default:
                return;
        }
        QString bytes, head;
        // Without the block there is no size or content to show, so the Bytes cell stays empty and
        // the Block cell names the marker without a link.
        if (entry.missingBlock) {
            head = QStringLiteral("(a block the report does not hold)");
        } else if (entry.kind == Kind::Write || entry.kind == Kind::WriteFailed ||
                   entry.kind == Kind::Read) {
            const QByteArray payload = ReportStory::payloadBytes(m_report, entry);
            bytes = QString::number(payload.size());
            // The ellipsis is added after asciiOf(), which would have made dots of it. The Bytes
            // column gives the whole size, not that of the part shown.
            head = asciiOf(payload.left(HeadBytes)) +
                   (payload.size() > HeadBytes ? QStringLiteral("…") : QString());
        }
        // The direction holds entities such as "&rarr;" and goes in unescaped, so it must stay a
        // fixed text. The head and the status can carry text from the log and are escaped.
        add(QStringLiteral("<tr class=\"%1\"><td>%2</td><td>%3</td><td>%4</td><td class=\"mono\">"
                           "%5</td><td>%6</td><td>%7</td></tr>")
                .arg(error ? QStringLiteral("error") : QStringLiteral("debug"), lineLink(index),
                     direction, bytes, esc(head),
                     entry.block >= 0     ? blockLink(entry.block)
                     : entry.missingBlock ? esc(DebugText::unquote(entry.payload))
                                          : QString(),
                     esc(status)));
    }

    void writeDiscovery()
    {
        add(
            QStringLiteral("<h2 id=\"discovery\">Discovery: how DSOs were searched and found</h2>"
                           "<table>"));
        bool any = false;
        for (int i = 0; i < m_story.entries.size(); ++i) {
            const Entry &entry = m_story.entries.at(i);
            if (entry.kind != Kind::Discovery)
                continue;
            any = true;
            add(QStringLiteral("<tr class=\"%1\"><td>%2</td><td><pre>%3</pre></td></tr>")
                    .arg(QString::fromLatin1(levelName(entry.level)), lineLink(i),
                         esc(entry.text)));
        }
        add(QStringLiteral("</table>"));
        if (!any)
            add(QStringLiteral("<p class=\"note\">The log holds no discovery.</p>"));
    }

    // Each warning or error once, with how often it came and where first:
    // a platform's warning repeated on every page hides no other.
    void writeProblems()
    {
        struct Problem
        {
            // An index into the story's entries; lineLink() turns it into a line number.
            int first;
            int count;
        };
        // Maps a message to its place in the vector. The hash spares a search through all the
        // problems for each entry, while the vector keeps them in the order of their first
        // appearance.
        QHash<QString, int> index;
        QVector<Problem> problems;
        for (int i = 0; i < m_story.entries.size(); ++i) {
            const Entry &entry = m_story.entries.at(i);
            if (entry.level == Level::Debug)
                continue;
            // The level is part of the key, so one text logged both as a warning and as critical
            // gives two rows, each with its own colour and count.
            const QString key =
                QString::fromLatin1(levelName(entry.level)) + QLatin1Char(' ') + entry.text;
            const auto found = index.constFind(key);
            if (found != index.constEnd()) {
                ++problems[*found].count;
                continue;
            }
            // Must come before the append: the size at this moment is the place the new problem
            // will take. A message at entries 3, 7 and 9 ends as first 3, count 3.
            index.insert(key, problems.size());
            problems.append({i, 1});
        }
        add(QStringLiteral("<h3>Warnings and errors, each once</h3>"));
        if (problems.isEmpty()) {
            add(QStringLiteral("<p class=\"note\">The log holds none.</p>"));
            return;
        }
        add(
            QStringLiteral("<table id=\"problems\"><tr><th>Times</th><th>Message</th><th>First"
                           "</th></tr>"));
        for (const Problem &problem : problems) {
            const Entry &entry = m_story.entries.at(problem.first);
            add(QStringLiteral("<tr class=\"%1\"><td>%2</td><td><pre>%3</pre></td><td>%4</td>"
                               "</tr>")
                    .arg(QString::fromLatin1(levelName(entry.level)))
                    .arg(problem.count)
                    .arg(esc(entry.text), lineLink(problem.first)));
        }
        add(QStringLiteral("</table>"));
    }

    void writeLog()
    {
        add(QStringLiteral("<h2 id=\"log\">Log</h2>"));
        writeProblems();
        // The style hides debug rows through the "~" combinator, so the checkbox must stay ahead
        // of the table and share its parent. The rule reaches any later sibling table too: a table
        // added after the log would lose its debug rows as well.
        add(
            QStringLiteral("<h3>Every line</h3><input type=\"checkbox\" id=\"only-problems\">"
                           "<label for=\"only-problems\"> warnings and errors only</label>"
                           "<table class=\"log\"><tr><th>Line</th><th>Level</th><th>Source</th>"
                           "<th>Message</th></tr>"));
        for (const Entry &entry : m_story.entries) {
            // Escaped before the link is put in, or the link's own markup would be escaped with
            // it. The marker is escaped alike, as it is searched for in the escaped text.
            QString text = esc(entry.text);
            if (entry.block >= 0) {
                const QString marker = esc(entry.payload);
                // The last occurrence is linked, so the same characters earlier in the message
                // stay plain. This relies on the payload standing in the text exactly as logged.
                text.replace(
                    text.lastIndexOf(marker), marker.size(),
                    QStringLiteral("<a href=\"#block-%1\">%2</a>").arg(entry.block).arg(marker));
            }
            const QString level = QString::fromLatin1(levelName(entry.level));
            // The id is the target of lineLink(), so both must build it from the entry's line.
            add(QStringLiteral("<tr id=\"line-%1\" class=\"%2\"><td>%1</td><td>%2</td><td "
                               "class=\"mono\">%3</td><td><pre>%4</pre></td></tr>")
                    .arg(entry.line)
                    .arg(level, esc(entry.source), text));
        }
        add(QStringLiteral("</table>"));
    }

    void writeBlocks()
    {
        add(
            QStringLiteral("<h2 id=\"blocks\">Blocks</h2><p class=\"note\">Every data block of the "
                           "report; <code>tarvik-reportreader --extract FOLDER</code> writes each "
                           "one whole under the file name given here.</p>"));
        // Also -1 when the screenshot stood in the log line itself; then no block matches and each
        // is shown in full.
        const int screenshotBlock =
            m_story.screenshot >= 0 ? m_story.entries.at(m_story.screenshot).block : -1;
        for (int i = 0; i < m_report.blocks.size(); ++i) {
            add(QStringLiteral("<h3 id=\"block-%1\">%2 <span class=\"note\">%3 bytes, %4</span>"
                               "</h3>")
                    .arg(QString::number(i), esc(m_report.blocks.at(i).marker),
                         QString::number(m_report.blocks.at(i).data.size()), esc(m_names.at(i))));
            // Embedding the screenshot here again would double its bytes in the page and draw on
            // the budget twice.
            if (i == screenshotBlock)
                add(QStringLiteral("<p><a href=\"#seen\">The screenshot shown above.</a></p>"));
            else
                writeBlockContent(i);
        }
    }

    // Pictures as pictures, when they decode; anything else as text or hex.
    void writeBlockContent(int block)
    {
        // The data is taken as it is, not through withoutBlockHeader() as in writeScreenshot(),
        // and its kind comes from its content, not its marker. A picture that cannot be embedded
        // gets a note with the reason and then falls through to the view of its bytes.
        const QByteArray &data = m_report.blocks.at(block).data;
        const QString kind = ReportFile::extension(data);
        if (kind == QLatin1String("png") || kind == QLatin1String("bmp")) {
            const ReportPicture::Picture picture = ReportPicture::read(data, &m_embedBudget);
            if (!picture.embedded.isEmpty()) {
                add(QStringLiteral("<img class=\"fit\" alt=\"block picture\" src=\"data:image/%1;"
                                   "base64,")
                        .arg(picture.embeddedType));
                m_page += picture.embedded.toBase64();
                add(QStringLiteral("\">"));
                return;
            }
            add(QStringLiteral("<p class=\"note\">The picture is %1.</p>")
                    .arg(esc(picture.decodes ? picture.note : picture.problem)));
        }
        writeBytes(data);
    }

    // Text as text, anything else as a hex view with its ASCII; folded above
    // a few kilobytes, cut in the middle when large.
    void writeBytes(const QByteArray &data)
    {
        // Judged on the whole data, so that both parts of a cut block are shown the same way even
        // if one of them alone would look like text.
        const QString kind = ReportFile::extension(data);
        const bool text = kind == QLatin1String("txt");
        const bool folded = data.size() > FoldBytes;
        if (folded)
            add(QStringLiteral("<details><summary>%1 bytes of %2</summary>")
                    .arg(data.size())
                    .arg(text ? QStringLiteral("text") : QStringLiteral("binary data")));
        // 70000 bytes are folded and cut: the first 4096, a note of 61808 bytes not shown, then
        // the last 4096, whose hex view starts at 00010170. Exactly 65536 bytes are still shown
        // whole, and exactly 4096 are not folded.
        const bool cut = data.size() > CutBytes;
        const auto show = [&](const QByteArray &part, qint64 offset) {
            // The cut can fall inside a multi-byte UTF-8 character; fromUtf8() then puts
            // replacement characters at the edge and keeps the rest.
            if (text)
                add(QStringLiteral("<pre>%1</pre>").arg(esc(QString::fromUtf8(part))));
            else
                writeHex(part, offset);
        };
        show(cut ? data.left(CutKeep) : data, 0);
        if (cut) {
            add(QStringLiteral("<p class=\"note\">&hellip; %1 bytes not shown &hellip;</p>")
                    .arg(data.size() - 2 * CutKeep));
            show(data.right(CutKeep), data.size() - CutKeep);
        }
        if (folded)
            add(QStringLiteral("</details>"));
    }

    // The offset is where these bytes start in the whole block, so that the addresses after a cut
    // remain true.
    void writeHex(const QByteArray &bytes, qint64 offset)
    {
        QString rows;
        for (int row = 0; row < bytes.size(); row += 16) {
            const QByteArray line = bytes.mid(row, 16);
            // Sixteen bytes take 16 * 3 - 1 = 47 characters with their spaces; the negative width
            // pads a shorter last row on the right, which keeps the ASCII column in line. The
            // ASCII is filled in last, since it may itself contain "%1", which a later arg() would
            // replace.
            rows += QStringLiteral("%1  %2  %3\n")
                        .arg(offset + row, 8, 16, QLatin1Char('0'))
                        .arg(QString::fromLatin1(line.toHex(' ')), -47)
                        .arg(esc(asciiOf(line)));
        }
        add(QStringLiteral("<pre class=\"hex\">%1</pre>").arg(rows));
    }

    const ReportFile::Report &m_report;
    const ReportStory::Story &m_story;
    // One name per block, at the same index as in m_report.blocks. Kept because working them out
    // looks into the content of each block.
    const QStringList m_names;
    const QString m_reportName;
    // Bytes still free for embedded pictures, shared by all the sections of the page.
    qint64 m_embedBudget = MaxEmbeddedBytes;
    QByteArray m_page;
};

}  // namespace

// The story made here is a temporary that lives until the full expression ends, which is long
// enough for the writer that refers to it.
QByteArray html(const ReportFile::Report &report, const QString &reportName)
{
    return html(report, ReportStory::read(report), reportName);
}

QByteArray html(const ReportFile::Report &report, const ReportStory::Story &story,
                const QString &reportName)
{
    return PageWriter(report, story, reportName).write();
}

}  // namespace ReportPage
