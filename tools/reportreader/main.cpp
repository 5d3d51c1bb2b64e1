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

void print(const QString &text)
{
    std::fputs(text.toUtf8().constData(), stdout);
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
    if (parser.positionalArguments().size() != 1) {
        std::fprintf(stderr, "%s", qUtf8Printable(parser.helpText()));
        return 2;
    }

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
            print(QStringLiteral("%1\t%2\t%3\n")
                      .arg(report.blocks[i].marker)
                      .arg(report.blocks[i].data.size())
                      .arg(names[i]));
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
