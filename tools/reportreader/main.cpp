// Reads a Tarvik check report for support: prints its log, lists its data
// blocks, extracts each block to a file named by its marker, or writes one
// HTML page that tells the check's story.

#include "reportfile.h"
#include "reportpage.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>

namespace {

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

int usage(const QCommandLineParser &parser, const QString &problem)
{
    std::fprintf(stderr, "reportreader: %s\n\n%s", qUtf8Printable(problem),
                 qUtf8Printable(parser.helpText()));
    return 2;
}

// Whether two paths name one file; the second need not exist yet.
bool sameFile(const QString &existing, const QString &other)
{
    const QFileInfo otherInfo(other);
    return otherInfo.exists() &&
           QFileInfo(existing).canonicalFilePath() == otherInfo.canonicalFilePath();
}

}  // namespace

int main(int argc, char *argv[])
{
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
    const QCommandLineOption output({QStringLiteral("o"), QStringLiteral("output")},
                                    QStringLiteral("The HTML page's file."),
                                    QStringLiteral("file"));
    parser.addOption(list);
    parser.addOption(extract);
    parser.addOption(html);
    parser.addOption(output);
    parser.addPositionalArgument(QStringLiteral("report"), QStringLiteral("The report file."));
    parser.process(application);
    if (parser.positionalArguments().size() != 1)
        return usage(parser, QStringLiteral("name one report"));
    if (parser.isSet(output) && !parser.isSet(html))
        return usage(parser, QStringLiteral("-o names the HTML page's file: it needs --html"));

    const QString path = parser.positionalArguments().constFirst();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return failure(QStringLiteral("%1: cannot open: %2").arg(path, file.errorString()));
    ReportFile::Report report;
    QString error;
    if (!ReportFile::read(file.readAll(), &report, &error))
        return failure(QStringLiteral("%1: not a readable report: %2").arg(path, error));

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
        if (sameFile(path, pagePath))
            return failure(QStringLiteral("%1: the page would overwrite the report it is made of")
                               .arg(pagePath));
        // A page is there whole or not at all.
        QSaveFile page(pagePath);
        if (!page.open(QIODevice::WriteOnly) ||
            page.write(ReportPage::html(report, info.fileName())) < 0 || !page.commit())
            return failure(
                QStringLiteral("%1: cannot write: %2").arg(pagePath, page.errorString()));
    }
    if (!parser.isSet(list) && !parser.isSet(extract) && !parser.isSet(html))
        print(report.log + QLatin1Char('\n'));
    return 0;
}
