#include "reportpage.h"

#include "debugtext.h"
#include "reportstory.h"
#include "visa/visatypes.h"

#include <QRegularExpression>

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
constexpr int CutKeep = 4096;
// The first bytes of a write or read shown in the I/O table.
constexpr int HeadBytes = 48;
// Points drawn of a waveform, however many it holds.
constexpr int MaxPlotPoints = 2000;

// Pictures show 200 pixels high, as the wizard's screenshot page shows them,
// and at full size once clicked (the :target rule), without a script.
const char Style[] = R"(
body{font:14px/1.4 sans-serif;margin:1em 2em;color:#222}
h1{font-size:1.5em}h2{font-size:1.25em;border-bottom:1px solid #ccc;margin-top:2em}
table{border-collapse:collapse;margin:.5em 0}td,th{border:1px solid #ccc;padding:2px 6px;vertical-align:top;text-align:left}
th{background:#f2f2f2}pre,.mono{font:12px/1.3 monospace;white-space:pre-wrap;word-break:break-all;margin:0}
.passed{background:#dff5df}.rejected,.failed{background:#fbdcdc}.notrun{background:#eee;color:#555}
tr.warning td{background:#fff3cd}tr.critical td,tr.fatal td,tr.error td{background:#f8d0d0}
img.fit{height:200px;width:auto;border:1px solid #999;cursor:zoom-in}img.fit:target{height:auto;cursor:auto}
.note{color:#555}details{margin:.3em 0}summary{cursor:pointer}
#only-problems:checked~table tr.debug{display:none}
svg{border:1px solid #ccc;background:#fafafa}
)";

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

const struct
{
    Outcome outcome;
    const char *css;
    const char *text;
} OutcomeTexts[] = {
    {Outcome::Passed, "passed", "passed"},
    {Outcome::Rejected, "rejected", "failed: the user answered \"No\""},
    {Outcome::Failed, "failed", "failed: the DSO's answer failed"},
    {Outcome::NotRun, "notrun", "not run"},
};

const struct
{
    ViStatus status;
    const char *meaning;
} VisaStatuses[] = {
    {VI_SUCCESS, "answer complete"},
    {VI_SUCCESS_TERM_CHAR, "answer complete"},
    {VI_SUCCESS_MAX_CNT, "more to read"},
    {VI_ERROR_TMO, "timeout: the DSO did not answer in time"},
    {VI_ERROR_CONN_LOST, "connection lost"},
    {VI_ERROR_IO, "I/O error"},
    {VI_ERROR_RSRC_NFOUND, "resource not found"},
};

QString esc(const QString &text)
{
    return text.toHtmlEscaped();
}

const char *levelName(Level level)
{
    for (const auto &entry : LevelNames) {
        if (entry.level == level)
            return entry.name;
    }
    return "debug";
}

QString statusText(qint64 status)
{
    for (const auto &entry : VisaStatuses) {
        if (entry.status == status)
            return QString::fromLatin1(entry.meaning);
    }
    return QStringLiteral("VISA status 0x%1").arg(quint32(status), 8, 16, QLatin1Char('0'));
}

// Printable ASCII as it is, every other byte as a dot.
QString asciiOf(const QByteArray &bytes)
{
    QString text(bytes.size(), QLatin1Char('.'));
    for (int i = 0; i < bytes.size(); ++i) {
        const char c = bytes.at(i);
        if (c >= 0x20 && c < 0x7f)
            text[i] = QLatin1Char(c);
    }
    return text;
}

class PageWriter
{
public:
    PageWriter(const ReportFile::Report &report, const QString &reportName)
        : m_report(report),
          m_story(ReportStory::read(report)),
          m_names(ReportFile::fileNames(report.blocks)),
          m_reportName(reportName)
    {
    }

    QByteArray write()
    {
        add(QStringLiteral("<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"));
        // Nothing the page holds may reach out, even if a browser misread it.
        add(
            QStringLiteral("<meta http-equiv=\"Content-Security-Policy\" content=\"default-src "
                           "'none'; img-src data:; style-src 'unsafe-inline'\">"));
        add(QStringLiteral("<title>Tarvik report %1</title><style>%2</style></head><body>")
                .arg(esc(m_reportName), QString::fromLatin1(Style)));
        add(QStringLiteral("<h1>Tarvik check report <span class=\"mono\">%1</span></h1>")
                .arg(esc(m_reportName)));
        add(QStringLiteral("<p class=\"note\">%1 log messages, %2 data blocks. The log carries "
                           "no times, so the page shows the order of events, not their "
                           "durations. <a href=\"#seen\">What the user saw</a> &middot; <a "
                           "href=\"#io\">I/O</a> &middot; <a href=\"#discovery\">Discovery</a> "
                           "&middot; <a href=\"#log\">Log</a> &middot; <a "
                           "href=\"#blocks\">Blocks</a></p>")
                .arg(m_story.entries.size())
                .arg(m_report.blocks.size()));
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
    void add(const QString &html) { m_page += html.toUtf8(); }

    QString lineLink(int entry) const
    {
        const int line = m_story.entries.at(entry).line;
        return QStringLiteral("<a href=\"#line-%1\">line %1</a>").arg(line);
    }

    QString blockLink(int block) const
    {
        return QStringLiteral("<a href=\"#block-%1\">%2</a>")
            .arg(block)
            .arg(esc(m_report.blocks.at(block).marker));
    }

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
            add(QStringLiteral("<tr><th>Why this driver</th><td><ul>"));
            for (const QString &reason : m_story.driverWhy)
                add(QStringLiteral("<li>%1</li>").arg(esc(reason)));
            add(QStringLiteral("</ul></td></tr>"));
        } else {
            add(
                QStringLiteral("<tr><th>DSO</th><td id=\"dso-none\">No DSO was chosen in this "
                               "check.</td></tr>"));
        }
        fact(QStringLiteral("VISA library"), m_story.visaLibrary, QStringLiteral("visa"));
        fact(QStringLiteral("Program version"), QString(), QStringLiteral("version"));
        fact(QStringLiteral("Machine ID"), m_story.machineId, QStringLiteral("machine-id"));
        if (!m_story.machineInfo.isEmpty()) {
            add(QStringLiteral("<tr><th>Machine</th><td><details><summary>hardware information"
                               "</summary><pre>%1</pre></details></td></tr>")
                    .arg(esc(m_story.machineInfo)));
        }
        add(QStringLiteral("</table>"));

        add(
            QStringLiteral("<table id=\"tests\"><tr><th>Test</th><th>Result</th><th>What the "
                           "user saw or said</th><th>In the log</th></tr>"));
        for (const ReportStory::Test &test : m_story.tests) {
            const auto &outcome =
                *std::find_if(std::begin(OutcomeTexts), std::end(OutcomeTexts),
                              [&test](const auto &entry) { return entry.outcome == test.outcome; });
            QString details;
            if (!test.panel.isEmpty())
                details += QStringLiteral("<p class=\"panel\">%1</p>").arg(esc(test.panel));
            if (test.outcome == Outcome::Rejected)
                details += QStringLiteral("<p>Comment:</p><pre class=\"comment\">%1</pre>")
                               .arg(esc(test.comment));
            add(QStringLiteral("<tr class=\"test %1\"><td>%2</td><td class=\"result\">%3</td>"
                               "<td>%4</td><td>%5</td></tr>")
                    .arg(QString::fromLatin1(outcome.css), esc(test.name),
                         QString::fromLatin1(outcome.text), details,
                         test.entry >= 0 ? lineLink(test.entry) : QString()));
        }
        add(
            QStringLiteral("</table><p class=\"note\">Time each test took: the report records "
                           "none.</p>"));
    }

    void writeSeen()
    {
        add(QStringLiteral("<h2 id=\"seen\">What the user saw</h2><h3>Screenshot</h3>"));
        if (m_story.screenshot >= 0) {
            const QByteArray image =
                ReportStory::withoutBlockHeader(m_report.blocks.at(m_story.screenshot).data);
            QSize size;
            const QString format = ReportStory::imageFormat(image, &size);
            add(QStringLiteral("<p>%1 &times; %2 pixels, %3, block %4; shown 200 pixels high as "
                               "the wizard's page showed it: click it for its full size.</p><a "
                               "href=\"#screenshot\"><img id=\"screenshot\" class=\"fit\" "
                               "alt=\"screenshot\" src=\"data:image/%5;base64,")
                    .arg(size.width())
                    .arg(size.height())
                    .arg(format.toUpper(), blockLink(m_story.screenshot), format));
            m_page += image.toBase64();
            add(QStringLiteral("\"></a>"));
        } else {
            add(QStringLiteral("<p class=\"note\">The report holds no screenshot.</p>"));
        }

        add(QStringLiteral("<h3>Measurements</h3>"));
        if (m_story.measurements.isEmpty())
            add(
                QStringLiteral("<p class=\"note\">The log names no measured value; the answers "
                               "are in the I/O below.</p>"));
        else {
            add(QStringLiteral("<ul id=\"measurements\">"));
            for (const QString &value : m_story.measurements)
                add(QStringLiteral("<li>%1</li>").arg(esc(value)));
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

    void seenBlock(const QString &title, int block)
    {
        add(QStringLiteral("<h3>%1</h3>").arg(title));
        if (block < 0)
            add(QStringLiteral("<p class=\"note\">No block of the report holds it.</p>"));
        else
            writeBlockContent(block);
    }

    void writePlot(int block)
    {
        static const QRegularExpression separators(QStringLiteral("[,;\\s]+"));
        QVector<double> values;
        for (const QString &field : QString::fromLatin1(m_report.blocks.at(block).data)
                                        .split(separators, Qt::SkipEmptyParts)) {
            bool ok = false;
            const double value = field.toDouble(&ok);
            if (ok && qIsFinite(value))
                values.append(value);
        }
        add(QStringLiteral("<p>Block %1: %2 points</p>")
                .arg(blockLink(block), QString::number(values.size())));
        if (values.size() < 2)
            return;
        const auto [low, high] = std::minmax_element(values.cbegin(), values.cend());
        const double span = *high > *low ? *high - *low : 1.0;
        const int step = (values.size() + MaxPlotPoints - 1) / MaxPlotPoints;
        const double width = 800.0, height = 200.0;
        QString points;
        for (int i = 0; i < values.size(); i += step) {
            points += QStringLiteral("%1,%2 ")
                          .arg(width * i / (values.size() - 1), 0, 'f', 1)
                          .arg(height - height * (values.at(i) - *low) / span, 0, 'f', 1);
        }
        add(QStringLiteral("<svg class=\"waveform\" width=\"%1\" height=\"%2\" viewBox=\"0 0 %1 "
                           "%2\"><polyline fill=\"none\" stroke=\"#1565c0\" points=\"%3\"/></svg>"
                           "<p class=\"note\">from %4 to %5</p>")
                .arg(width)
                .arg(height)
                .arg(points)
                .arg(*low)
                .arg(*high));
    }

    void writeIo()
    {
        add(
            QStringLiteral("<h2 id=\"io\">I/O with the DSOs</h2><p class=\"note\">Every write "
                           "and read of each VISA session, in the order of the log; a read's "
                           "status says whether the answer came. Errors are marked.</p>"));
        bool open = false;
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
            case Kind::ReadStatus:
                // Only the statuses that end an answer badly get a row.
                if (entry.status >= VI_SUCCESS)
                    return;
                error = true;
                status =
                    statusText(entry.status) +
                    (timeout >= 0 ? QStringLiteral(" (timeout %1 ms)").arg(timeout) : QString());
                break;
            case Kind::Timeout:
                direction = QStringLiteral("timeout");
                status = QStringLiteral("%1 ms").arg(entry.status);
                break;
            case Kind::IoFailed:
                status = entry.text;
                break;
            default:
                return;
        }
        QString bytes, head;
        if (entry.kind == Kind::Write || entry.kind == Kind::Read) {
            const QByteArray payload = ReportStory::payloadBytes(m_report, entry);
            bytes = QString::number(payload.size());
            head = asciiOf(payload.left(HeadBytes)) +
                   (payload.size() > HeadBytes ? QStringLiteral("…") : QString());
        }
        add(QStringLiteral("<tr class=\"%1\"><td>%2</td><td>%3</td><td>%4</td><td class=\"mono\">"
                           "%5</td><td>%6</td><td>%7</td></tr>")
                .arg(error ? QStringLiteral("error") : QStringLiteral("debug"), lineLink(index),
                     direction, bytes, esc(head),
                     entry.block >= 0 ? blockLink(entry.block) : QString(), esc(status)));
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

    void writeLog()
    {
        add(
            QStringLiteral("<h2 id=\"log\">Log</h2><input type=\"checkbox\" id=\"only-problems\">"
                           "<label for=\"only-problems\"> warnings and errors only</label>"
                           "<table class=\"log\"><tr><th>Line</th><th>Level</th><th>Source</th>"
                           "<th>Message</th></tr>"));
        for (const Entry &entry : m_story.entries) {
            QString text = esc(entry.text);
            if (entry.block >= 0) {
                const QString marker = esc(entry.payload);
                text.replace(
                    text.lastIndexOf(marker), marker.size(),
                    QStringLiteral("<a href=\"#block-%1\">%2</a>").arg(entry.block).arg(marker));
            }
            const QString level = QString::fromLatin1(levelName(entry.level));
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
        for (int i = 0; i < m_report.blocks.size(); ++i) {
            add(QStringLiteral("<h3 id=\"block-%1\">%2 <span class=\"note\">%3 bytes, %4</span>"
                               "</h3>")
                    .arg(QString::number(i), esc(m_report.blocks.at(i).marker),
                         QString::number(m_report.blocks.at(i).data.size()), esc(m_names.at(i))));
            if (i == m_story.screenshot)
                add(QStringLiteral("<p><a href=\"#seen\">The screenshot shown above.</a></p>"));
            else
                writeBlockContent(i);
        }
    }

    // Text as text, pictures as pictures, anything else as a hex view with
    // its ASCII; folded above a few kilobytes, cut in the middle when large.
    void writeBlockContent(int block)
    {
        const QByteArray &data = m_report.blocks.at(block).data;
        const QString kind = ReportFile::extension(data);
        if (kind == QLatin1String("png") || kind == QLatin1String("bmp")) {
            add(QStringLiteral("<img class=\"fit\" alt=\"block picture\" src=\"data:image/%1;"
                               "base64,")
                    .arg(kind));
            m_page += data.toBase64();
            add(QStringLiteral("\">"));
            return;
        }
        const bool folded = data.size() > FoldBytes;
        if (folded)
            add(QStringLiteral("<details><summary>%1 bytes of %2</summary>")
                    .arg(data.size())
                    .arg(kind == QLatin1String("txt") ? QStringLiteral("text")
                                                      : QStringLiteral("binary data")));
        const bool cut = data.size() > CutBytes;
        const QByteArray head = cut ? data.left(CutKeep) : data;
        const auto show = [&](const QByteArray &part, qint64 offset) {
            if (kind == QLatin1String("txt"))
                add(QStringLiteral("<pre>%1</pre>").arg(esc(QString::fromUtf8(part))));
            else
                writeHex(part, offset);
        };
        show(head, 0);
        if (cut) {
            add(QStringLiteral("<p class=\"note\">&hellip; %1 bytes not shown &hellip;</p>")
                    .arg(data.size() - 2 * CutKeep));
            show(data.right(CutKeep), data.size() - CutKeep);
        }
        if (folded)
            add(QStringLiteral("</details>"));
    }

    void writeHex(const QByteArray &bytes, qint64 offset)
    {
        QString rows;
        for (int row = 0; row < bytes.size(); row += 16) {
            const QByteArray line = bytes.mid(row, 16);
            rows += QStringLiteral("%1  %2  %3\n")
                        .arg(offset + row, 8, 16, QLatin1Char('0'))
                        .arg(QString::fromLatin1(line.toHex(' ')), -47)
                        .arg(esc(asciiOf(line)));
        }
        add(QStringLiteral("<pre class=\"hex\">%1</pre>").arg(rows));
    }

    const ReportFile::Report &m_report;
    const ReportStory::Story m_story;
    const QStringList m_names;
    const QString m_reportName;
    QByteArray m_page;
};

}  // namespace

QByteArray html(const ReportFile::Report &report, const QString &reportName)
{
    return PageWriter(report, reportName).write();
}

}  // namespace ReportPage
