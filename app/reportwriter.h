#pragma once

#include <QByteArray>
#include <QStringList>
#include <QVector>

class QIODevice;

// What a check report holds: the log lines, and the blocks exchanged with the
// DSO with their markers (the n-th marker belongs to the n-th block).
struct ReportContent
{
    QStringList lines;
    QStringList markers;
    QVector<QByteArray> blobs;
};

// Writes the report file's bytes: the compact JSON text
// {"binaries":[{"data":<Base64>,"marker":<marker>},...],"report":<lines joined by "\n">}
// compressed by zlib at level 9, behind the text's length in 4 big-endian
// bytes. The result is byte for byte what qCompress(text, 9) gives for the text
// that QJsonDocument writes, so qUncompress reads it; but the text is produced
// piece by piece straight into the compressor, so writing takes a few small
// buffers whatever the size of the blocks.
class ReportWriter
{
public:
    // False when the device refused a write (it then holds a partial report)
    // or when the text is too long for its 32-bit length (nothing written).
    static bool write(const ReportContent &content, QIODevice *device);
};
