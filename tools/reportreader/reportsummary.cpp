/*
 * Collects check reports into one table and renders it as an HTML page or as CSV text. A row
 * starts in rowOf or damagedRow, and a non-empty problem is what marks it as unreadable from then
 * on. Both renderers take the common columns from fieldsOf and the test results from resultOf, so
 * the two outputs agree in wording. Neither renderer sorts: rows appear in the order given, so
 * sort has to run first for the HTML note about the order to be true.
 */
#include "reportsummary.h"

#include "app/logtexts.h"

#include <QFileInfo>
#include <QUrl>
#include <QStringList>

#include <algorithm>
#include <iterator>
#include <tuple>

namespace ReportSummary {

namespace {

using ReportStory::Outcome;

// The class names here must match the css strings in Outcomes and the "damaged" and "note" classes
// that html writes.
const char Style[] = R"(
body{font:13px/1.35 sans-serif;margin:1em 2em;color:#222}h1{font-size:1.5em}
table{border-collapse:collapse}td,th{border:1px solid #ccc;padding:2px 6px;vertical-align:top;text-align:left}
th{background:#f2f2f2;position:sticky;top:0}.passed{background:#dff5df}.failed,.rejected{background:#fbdcdc}
.notrun{background:#eee;color:#555}tr.damaged td{background:#fff3cd}.note{color:#555}
)";

const struct
{
    Outcome outcome;
    const char *css;
    const char *text;
} Outcomes[] = {
    {Outcome::Passed, "passed", "passed"},
    {Outcome::Rejected, "rejected", "failed: the user answered \"No\""},
    {Outcome::Failed, "failed", "failed"},
    {Outcome::NotRun, "notrun", "not run"},
};

const auto &outcomeOf(const ReportStory::Test &test)
{
    // The result is dereferenced without a check for the end, so Outcomes must hold an entry for
    // every Outcome value; a new enumerator needs one too.
    return *std::find_if(std::begin(Outcomes), std::end(Outcomes),
                         [&test](const auto &entry) { return entry.outcome == test.outcome; });
}

// A test's result in words: the outcome, and for a failure its cause.
QString resultOf(const ReportStory::Test &test)
{
    const QString outcome = QString::fromLatin1(outcomeOf(test).text);
    // Only a Failed test gets its cause added; for NotRun the cause is left out, as is the user's
    // comment for Rejected.
    if (test.outcome == Outcome::Failed && !test.cause.text.isEmpty())
        return QStringLiteral("%1: %2").arg(outcome, test.cause.text);
    return outcome;
}

QString esc(const QString &text)
{
    return text.toHtmlEscaped();
}

// Quotes a field only if it holds a comma, a quote or a line break: failed: the user answered "No"
// becomes "failed: the user answered ""No""".
QString csvField(const QString &field)
{
    if (!field.contains(QLatin1Char(',')) && !field.contains(QLatin1Char('"')) &&
        !field.contains(QLatin1Char('\n')) && !field.contains(QLatin1Char('\r')))
        return field;
    QString quoted = field;
    // Inner quotes are doubled before the outer pair is added, or the outer pair would be doubled
    // too.
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// The order must match Headings, and the report must stay first because html skips index 0. An
// unreadable report shows its problem in the Verdict column.
QStringList fieldsOf(const Row &row)
{
    return {row.report,      row.problem.isEmpty() ? row.verdict : row.problem,
            row.maker,       row.model,
            row.firmware,    row.driver,
            row.visaLibrary, row.version};
}

const char *const Headings[] = {"Report",   "Verdict", "Maker",        "Model",
                                "Firmware", "Driver",  "VISA library", "Program version"};

}  // namespace

Row rowOf(const QString &report, const QString &page, const ReportStory::Story &story)
{
    Row row;
    row.report = report;
    row.page = page;
    row.verdict = story.verdict;
    row.maker = story.dso.maker;
    row.model = story.dso.model;
    row.firmware = story.dso.firmware;
    row.driver = story.driver;
    row.visaLibrary = story.visaLibrary;
    row.version = story.version;
    row.tests = story.tests;
    return row;
}

// With page and tests left empty, the row gets no link and blank test cells.
Row damagedRow(const QString &report, const QString &problem)
{
    Row row;
    row.report = report;
    row.problem = problem;
    return row;
}

void sort(QVector<Row> &rows)
{
    // Strings compare by character code, so firmware "10" sorts before "9". Damaged rows have an
    // empty maker and so come before rows with a known one.
    std::stable_sort(rows.begin(), rows.end(), [](const Row &a, const Row &b) {
        return std::tie(a.maker, a.model, a.firmware, a.report) <
               std::tie(b.maker, b.model, b.firmware, b.report);
    });
}

QByteArray html(const QVector<Row> &rows)
{
    QString page;
    // The policy blocks scripts and outside resources; 'unsafe-inline' is needed for the page's
    // own style element to apply.
    page += QStringLiteral(
                "<!DOCTYPE html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                "<meta http-equiv=\"Content-Security-Policy\" content=\"default-src "
                "'none'; style-src 'unsafe-inline'\"><title>Tarvik reports</title>"
                "<style>%1</style></head><body><h1>Tarvik check reports</h1>")
                .arg(QString::fromLatin1(Style));
    int damaged = 0;
    for (const Row &row : rows)
        damaged += row.problem.isEmpty() ? 0 : 1;
    // The first number counts all rows, the unreadable ones included.
    page += QStringLiteral(
                "<p class=\"note\">%1 reports, %2 not readable; sorted by maker, "
                "model and firmware. Each report's name leads to its own page.</p>")
                .arg(rows.size())
                .arg(damaged);
    page += QStringLiteral("<table id=\"summary\"><tr>");
    for (const char *heading : Headings)
        page += QStringLiteral("<th>%1</th>").arg(QLatin1String(heading));
    for (const auto &test : LogTexts::TestPages)
        page += QStringLiteral("<th>%1</th>").arg(QLatin1String(test.name));
    page += QStringLiteral("</tr>");
    for (const Row &row : rows) {
        page += QStringLiteral("<tr%1>").arg(
            row.problem.isEmpty() ? QString() : QStringLiteral(" class=\"damaged\""));
        const QString name = esc(QFileInfo(row.report).fileName());
        // Both values go into one arg call because an encoded page name can hold "%20", which a
        // second chained arg would take for a place marker. Slashes stay unencoded so that a
        // relative path still works.
        page +=
            row.page.isEmpty()
                ? QStringLiteral("<td>%1</td>").arg(name)
                : QStringLiteral("<td><a href=\"%1\">%2</a></td>")
                      .arg(esc(QString::fromUtf8(QUrl::toPercentEncoding(row.page, "/"))), name);
        const QStringList fields = fieldsOf(row);
        // Starts at 1 because the report's cell, with its link, is already written.
        for (int f = 1; f < fields.size(); ++f)
            page += QStringLiteral("<td>%1</td>").arg(esc(fields.at(f)));
        // Results are matched to headings by position, so a row's tests must be in the order of
        // TestPages.
        for (int t = 0; t < int(std::size(LogTexts::TestPages)); ++t) {
            if (t >= row.tests.size()) {
                page += QStringLiteral("<td></td>");
                continue;
            }
            const ReportStory::Test &test = row.tests.at(t);
            page += QStringLiteral("<td class=\"%1\">%2</td>")
                        .arg(QLatin1String(outcomeOf(test).css), esc(resultOf(test)));
        }
        page += QStringLiteral("</tr>");
    }
    page += QStringLiteral("</table></body></html>\n");
    return page.toUtf8();
}

QByteArray csv(const QVector<Row> &rows)
{
    QStringList header;
    for (const char *heading : Headings)
        header.append(QLatin1String(heading));
    for (const auto &test : LogTexts::TestPages)
        header.append(QLatin1String(test.name));
    // Headings bypass csvField, so they must hold nothing that needs quoting.
    QString text = header.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    for (const Row &row : rows) {
        QStringList fields = fieldsOf(row);
        // Missing tests become empty fields, which keeps the number of columns equal in every
        // record.
        for (int t = 0; t < int(std::size(LogTexts::TestPages)); ++t)
            fields.append(t < row.tests.size() ? resultOf(row.tests.at(t)) : QString());
        for (QString &field : fields)
            field = csvField(field);
        text += fields.join(QLatin1Char(',')) + QStringLiteral("\r\n");
    }
    return text.toUtf8();
}

}  // namespace ReportSummary
