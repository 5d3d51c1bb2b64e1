// Reads a Tarvik check report for support: prints its log, lists its data
// blocks, extracts each block to a file named by its marker, or writes one
// HTML page that tells the check's story.

#include "reportfile.h"
#include "reportpage.h"
#include "reportsummary.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QSet>

#include <cstdio>

namespace {

// Returns the exit status, so a caller can report and leave in one statement. Messages go to
// stderr, which keeps stdout to the log or the block list.
int failure(const QString &message)
{
    std::fprintf(stderr, "reportreader: %s\n", qUtf8Printable(message));
    return 1;
}

// The framework's own warnings (qUncompress names zlib's error code) would
// only repeat, less clearly, what the reader says about a damaged file.
void quiet(QtMsgType, const QMessageLogContext &, const QString &) {}

// Every byte, a NUL among them: a log may hold one.
void print(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
}

// Status 2 tells a wrong command line from a failure while working, which gives 1.
int usage(const QCommandLineParser &parser, const QString &problem)
{
    std::fprintf(stderr, "reportreader: %s\n\n%s", qUtf8Printable(problem),
                 qUtf8Printable(parser.helpText()));
    return 2;
}

// Whether two paths name one file; the second need not exist yet.
bool sameFile(const QString &existing, const QString &other)
{
    // canonicalFilePath() resolves links and relative parts, but is empty for a missing file.
    // Without the exists() test, two missing paths would compare equal.
    const QFileInfo otherInfo(other);
    return otherInfo.exists() &&
           QFileInfo(existing).canonicalFilePath() == otherInfo.canonicalFilePath();
}

// Writes bytes to path whole or not at all; on failure, error says why.
bool writeWhole(const QString &path, const QByteArray &bytes, QString *error)
{
    // QSaveFile writes to a temporary file, and commit() puts it in place of path. When a step
    // before that fails, the destructor drops the temporary file and an earlier file at path stays
    // as it was.
    QSaveFile file(path);
    if (file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.commit())
        return true;
    *error = QStringLiteral("%1: cannot write: %2").arg(path, file.errorString());
    return false;
}

// The reports named: files as they are, folders by the .rpt files in them
// and their subfolders, in name order.
QStringList reportsOf(const QStringList &inputs)
{
    QStringList reports;
    for (const QString &input : inputs) {
        // A path that does not exist is no folder either, so it is kept as a report and becomes a
        // damaged row when opening it fails.
        if (!QFileInfo(input).isDir()) {
            reports.append(input);
            continue;
        }
        QStringList found;
        QDirIterator files(input, {QStringLiteral("*.rpt")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext())
            found.append(files.next());
        // The iterator gives no fixed order. Sorting makes the numbering of pages with equal names
        // repeatable. Only the files of one folder are sorted; the inputs keep their order on the
        // command line.
        found.sort();
        reports += found;
    }
    return reports;
}

// One page and a .csv across the reports, and each readable report's own
// page in a folder beside them. A report that cannot be read is a row that
// says why.
int writeSummary(const QStringList &inputs, const QString &pagePath)
{
    const QFileInfo pageInfo(pagePath);
    // Only the last suffix is dropped: out.v2.html gives out.v2.csv and the folder out.v2-pages,
    // both beside the page.
    const QString csvPath =
        pageInfo.dir().filePath(pageInfo.completeBaseName() + QStringLiteral(".csv"));
    const QString pagesName = pageInfo.completeBaseName() + QStringLiteral("-pages");
    const QDir pages(pageInfo.dir().filePath(pagesName));
    const QStringList reports = reportsOf(inputs);
    if (reports.isEmpty())
        return failure(QStringLiteral("no report found in %1").arg(inputs.join(QLatin1Char(' '))));
    // Checked for all reports before anything is created, so a refused run leaves the disk
    // untouched.
    for (const QString &report : reports) {
        if (sameFile(report, pagePath) || sameFile(report, csvPath))
            return failure(
                QStringLiteral("%1: the summary would overwrite this report").arg(report));
    }
    // mkpath(".") creates the folder itself with any missing parents, and succeeds if it is
    // already there.
    if (!pages.mkpath(QStringLiteral(".")))
        return failure(QStringLiteral("%1: cannot create the folder").arg(pages.path()));

    QVector<ReportSummary::Row> rows;
    QSet<QString> pageNames;
    QString error;
    // A report that cannot be opened or read adds a damaged row and the loop goes on, so one bad
    // file neither stops the summary nor changes the exit status.
    for (const QString &path : reports) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly)) {
            rows.append(ReportSummary::damagedRow(
                path, QStringLiteral("cannot open: %1").arg(file.errorString())));
            continue;
        }
        ReportFile::Report report;
        if (!ReportFile::read(file.readAll(), &report, &error)) {
            rows.append(ReportSummary::damagedRow(
                path, QStringLiteral("not a readable report: %1").arg(error)));
            continue;
        }
        const QFileInfo info(path);
        // Reports of one name from several folders each keep a page.
        QString name = info.completeBaseName();
        // Tries suffixes until the name is free. Reports named a, a and a-2, in this order, get
        // the pages a, a-2 and a-2-2, because the second has already taken a-2.
        for (int n = 2; pageNames.contains(name); ++n)
            name = info.completeBaseName() + QLatin1Char('-') + QString::number(n);
        pageNames.insert(name);
        const QString pageFile = name + QStringLiteral(".html");
        const ReportStory::Story story = ReportStory::read(report);
        // The result is kept rather than returned on: if the page cannot be written, the row still
        // carries the story but has an empty page path. Otherwise the path is relative to the
        // summary page, such as summary-pages/a.html.
        const bool written = writeWhole(pages.filePath(pageFile),
                                        ReportPage::html(report, story, info.fileName()), &error);
        rows.append(ReportSummary::rowOf(
            path, written ? pagesName + QLatin1Char('/') + pageFile : QString(), story));
    }
    ReportSummary::sort(rows);
    // The page goes first, so when the .csv fails the new page is already in place.
    if (!writeWhole(pagePath, ReportSummary::html(rows), &error) ||
        !writeWhole(csvPath, ReportSummary::csv(rows), &error))
        return failure(error);
    return 0;
}

}  // namespace

// Parses the command line and takes one of two routes: --summary hands all inputs to
// writeSummary(), while everything else works on a single report read whole into memory. Listing,
// extracting and the HTML page may be combined and run in that order; the first failure ends the
// run and leaves what earlier steps produced.
int main(int argc, char *argv[])
{
    // Installed before the application object exists, so messages from its construction are
    // dropped too.
    qInstallMessageHandler(quiet);
    QCoreApplication application(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("reportreader"));

    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Reads a Tarvik check report (.rpt). Without an option it prints the "
                       "report's log."));
    parser.addHelpOption();
    const QCommandLineOption list({QStringLiteral("l"), QStringLiteral("list")},
                                  QStringLiteral("List the data blocks: marker, size, file name."));
    const QCommandLineOption extract(
        {QStringLiteral("x"), QStringLiteral("extract")},
        QStringLiteral("Write each data block into <folder>, named by its marker."),
        QStringLiteral("folder"));
    const QCommandLineOption html(
        QStringLiteral("html"),
        QStringLiteral("Write the report as one self-contained HTML page, to the report's name "
                       "with .html beside it unless -o names the file."));
    const QCommandLineOption summary(
        QStringLiteral("summary"),
        QStringLiteral("Write one HTML page and a .csv across many reports (report files, or "
                       "folders of them), to summary.html and summary.csv unless -o names the "
                       "page, and each report's own page into a folder beside them."));
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("The HTML page's file."),
                                    QStringLiteral("file"));
    parser.addOption(list);
    parser.addOption(extract);
    parser.addOption(html);
    parser.addOption(summary);
    parser.addOption(output);
    parser.addPositionalArgument(QStringLiteral("report"),
                                 QStringLiteral("The report file; with --summary, any number of "
                                                "reports and folders."));
    // Handles --help and unknown options itself by printing and ending the process, so the code
    // below sees only options added above.
    parser.process(application);
    // Comes before the test for exactly one report, since a summary takes any number of inputs.
    if (parser.isSet(summary)) {
        if (parser.positionalArguments().isEmpty())
            return usage(parser, QStringLiteral("name the reports to summarise"));
        return writeSummary(parser.positionalArguments(), parser.isSet(output)
                                                              ? parser.value(output)
                                                              : QStringLiteral("summary.html"));
    }
    if (parser.positionalArguments().size() != 1)
        return usage(parser, QStringLiteral("name one report"));
    // Without --html no page is written, so a lone -o is refused rather than ignored.
    if (parser.isSet(output) && !parser.isSet(html))
        return usage(parser,
                     QStringLiteral("-o names the HTML page's file: it needs --html or --summary"));

    const QString path = parser.positionalArguments().constFirst();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failure(QStringLiteral("%1: cannot open: %2").arg(path, file.errorString()));
    ReportFile::Report report;
    QString error;
    if (!ReportFile::read(file.readAll(), &report, &error))
        return failure(QStringLiteral("%1: not a readable report: %2").arg(path, error));

    // names[i] belongs to blocks[i]. The list and the extraction share these names, so --list
    // shows the file names that --extract uses.
    const QStringList names = ReportFile::fileNames(report.blocks);
    if (parser.isSet(list)) {
        for (int i = 0; i < report.blocks.size(); ++i) {
            // Joined, not substituted: a marker may hold "%1".
            print(report.blocks[i].marker + QLatin1Char('\t') +
                  QString::number(report.blocks[i].data.size()) + QLatin1Char('\t') + names[i] +
                  QLatin1Char('\n'));
        }
    }
    if (parser.isSet(extract)) {
        const QDir folder(parser.value(extract));
        if (!folder.mkpath(QStringLiteral(".")))
            return failure(QStringLiteral("%1: cannot create the folder").arg(folder.path()));
        for (int i = 0; i < report.blocks.size(); ++i) {
            QFile out(folder.filePath(names[i]));
            // flush() pushes buffered bytes out while the error can still be reported; left to the
            // destructor, a full disk would go unnoticed.
            if (!out.open(QIODevice::WriteOnly) ||
                out.write(report.blocks[i].data) != report.blocks[i].data.size() || !out.flush())
                return failure(
                    QStringLiteral("%1: cannot write: %2").arg(out.fileName(), out.errorString()));
        }
    }
    if (parser.isSet(html)) {
        const QFileInfo info(path);
        const QString pagePath =
            parser.isSet(output)
                ? parser.value(output)
                : info.dir().filePath(info.completeBaseName() + QStringLiteral(".html"));
        // Catches an -o that names the report, also through a link, and a report that itself ends
        // in .html, whose default page path would be its own.
        if (sameFile(path, pagePath))
            return failure(QStringLiteral("%1: the page would overwrite the report it is made of")
                               .arg(pagePath));
        // A page is there whole or not at all.
        QSaveFile page(pagePath);
        // Leaving before commit() succeeds discards the temporary file, so a page from an earlier
        // run survives a failed write.
        if (!page.open(QIODevice::WriteOnly) ||
            page.write(ReportPage::html(report, info.fileName())) < 0 || !page.commit())
            return failure(
                QStringLiteral("%1: cannot write: %2").arg(pagePath, page.errorString()));
    }
    // The log is the default output only: with any of the three options it is not printed, so it
    // never mixes with the list on stdout.
    if (!parser.isSet(list) && !parser.isSet(extract) && !parser.isSet(html))
        print(report.log + QLatin1Char('\n'));
    return 0;
}
