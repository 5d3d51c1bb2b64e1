#pragma once

#include "app/reportwriter.h"

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

// The report as it was written before it was streamed: the whole document
// built by QJsonDocument, then compressed in one go.
inline QByteArray qtReport(const ReportContent &content)
{
    QJsonArray binaries;
    for (int i = 0; i < content.blobs.size(); ++i) {
        binaries.append(QJsonObject{
            {QStringLiteral("data"), QString::fromLatin1(content.blobs.at(i).toBase64())},
            {QStringLiteral("marker"), content.markers.at(i)}});
    }
    const QJsonObject report{{QStringLiteral("report"), content.lines.join(QLatin1Char('\n'))},
                             {QStringLiteral("binaries"), binaries}};
    return qCompress(QJsonDocument(report).toJson(QJsonDocument::Compact), 9);
}
