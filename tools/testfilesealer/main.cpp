// testfilesealer MEMBERS.json SCRIPT.js OUTPUT
//
// Writes the test configuration file that support sends to a user: the JSON
// object of MEMBERS.json (for example {"tool_version": "1.14"}) with the
// text of SCRIPT.js as its "code", sealed with this build's test-file magic
// and compressed as the wizard expects.

#include "wizard/pageconffile.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QSaveFile>
#include <QTextStream>

namespace {

// The constant false lets a caller report and give up in one return statement.
bool fail(const QString &message)
{
    QTextStream(stderr) << "testfilesealer: " << message << '\n';
    return false;
}

// Fills bytes only when the file could be opened; otherwise the reason has been printed and bytes
// keeps its former content.
bool readAll(const QString &path, QByteArray *bytes)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot read %1: %2").arg(path, file.errorString()));
    *bytes = file.readAll();
    return true;
}

// Both inputs are read and checked before the output is opened, so bad input leaves an existing
// output file as it was. Each failure has printed its message by the time false is returned.
bool seal(const QString &membersPath, const QString &scriptPath, const QString &outputPath)
{
    QByteArray members;
    QByteArray script;
    if (!readAll(membersPath, &members) || !readAll(scriptPath, &script))
        return false;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(members, &error);
    if (error.error != QJsonParseError::NoError)
        return fail(QStringLiteral("%1 is not JSON: %2 at offset %3")
                        .arg(membersPath, error.errorString())
                        .arg(error.offset));
    if (!document.isObject())
        return fail(QStringLiteral("%1 does not hold a JSON object").arg(membersPath));

    QJsonObject object = document.object();
    // Replaces a "code" member that the members file may already hold.
    object.insert(QStringLiteral("code"), QString::fromUtf8(script));
    // The seal is computed over an object that already contains the script, so "code" has to be
    // inserted first. A member added after this line would not be covered.
    object.insert(QStringLiteral("checksum"), PageConfFile::sealOf(object));

    // The data goes to a temporary file that takes the output's name only in commit(), so a failed
    // write never leaves half a file there.
    QSaveFile output(outputPath);
    if (!output.open(QIODevice::WriteOnly) ||
        output.write(qCompress(QJsonDocument(object).toJson(QJsonDocument::Compact))) < 0 ||
        !output.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(outputPath, output.errorString()));
    return true;
}

}  // namespace

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("Seals a driver script and JSON members into a Tarvik test file."));
    parser.addHelpOption();
    parser.addPositionalArgument(QStringLiteral("members"),
                                 QStringLiteral("JSON object of further members"));
    parser.addPositionalArgument(QStringLiteral("script"), QStringLiteral("driver script"));
    parser.addPositionalArgument(QStringLiteral("output"), QStringLiteral("test file to write"));
    parser.process(application);
    const QStringList arguments = parser.positionalArguments();
    // Exit status 2 stands for wrong usage, 1 for a failed sealing and 0 for success.
    if (arguments.size() != 3) {
        fail(QStringLiteral("expects MEMBERS.json SCRIPT.js OUTPUT"));
        return 2;
    }
    return seal(arguments.at(0), arguments.at(1), arguments.at(2)) ? 0 : 1;
}
