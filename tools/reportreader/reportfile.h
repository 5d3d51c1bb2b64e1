#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVector>

// The check report as the wizard writes it: a qCompress container around a
// compact JSON object with the log ("report") and the data blocks exchanged
// with the DSO ("binaries", each a Base64 "data" with its "marker").
namespace ReportFile {

struct Block
{
    QString marker;
    QByteArray data;
};

struct Report
{
    QString log;
    QVector<Block> blocks;
};

// Success flag + result: on failure `error` says what is damaged and `report`
// is left alone.
bool read(const QByteArray &file, Report *report, QString *error);

// The file extension that fits a block's content: "png", "bmp", "txt" for
// printable UTF-8 text, "bin" for anything else.
QString extension(const QByteArray &data);

// One file name per block, in block order: the marker with every character
// that a file name should not hold replaced by "_", a "-2", "-3", ... for a
// marker seen before (each session of the wizard counts from 1), and the
// extension of its content.
QStringList fileNames(const QVector<Block> &blocks);

}  // namespace ReportFile
