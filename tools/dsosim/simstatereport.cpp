/*
 * Collects an instrument's state into one JSON object for tests. Settings come straight from the
 * stored map, so one that still has only its table's initial value does not appear. Files are
 * reported by size, not content.
 */
#include "simstatereport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "tools/dsosim/siminstrument.h"

namespace {

// Commands and answers may hold any byte; Latin-1 keeps every one of them.
QString text(const QByteArray &bytes)
{
    return QString::fromLatin1(bytes);
}

QJsonArray textArray(const QList<QByteArray> &list)
{
    QJsonArray array;
    for (const QByteArray &entry : list)
        array.append(text(entry));
    return array;
}

}  // namespace

QByteArray SimStateReport::json(SimInstrument &instrument)
{
    QJsonObject settings;
    const QMap<QByteArray, QByteArray> &values = instrument.settings().values();
    for (auto it = values.cbegin(); it != values.cend(); ++it)
        settings.insert(text(it.key()), text(it.value()));

    QJsonObject files;
    const QMap<QString, QByteArray> &contents = instrument.fileSystem().files();
    for (auto it = contents.cbegin(); it != contents.cend(); ++it)
        files.insert(it.key(), it.value().size());

    // QJsonObject sorts its keys, so the output is in alphabetical order, "commands" first,
    // whatever the order here.
    const QJsonObject state{
        {QStringLiteral("identity"), text(instrument.identity())},
        {QStringLiteral("settings"), settings},
        {QStringLiteral("directory"), instrument.fileSystem().currentDirectory()},
        {QStringLiteral("files"), files},
        {QStringLiteral("commands"), textArray(instrument.receivedCommands())},
        {QStringLiteral("errors"), textArray(instrument.errors())},
    };
    // toJson() writes UTF-8, so a Latin-1 byte such as 0xE9 leaves as the two bytes C3 A9.
    return QJsonDocument(state).toJson(QJsonDocument::Compact);
}
