#include "reportfile.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <QTextCodec>

#include <algorithm>
#include <optional>
#include <iterator>

namespace ReportFile {

namespace {

// Deflate never shrinks data by more than about 1:1032; a larger declared
// length can only be damage, and would make qUncompress allocate it.
constexpr qint64 MaxDeflateRatio = 1032;

bool fail(QString *error, const QString &reason)
{
    *error = reason;
    return false;
}

// Base64 decoded piece by piece, so that a block's text is not copied whole
// once more; exactly what decoding it whole would accept.
std::optional<QByteArray> fromBase64(const QString &text)
{
    constexpr int PieceChars = 64 * 1024;  // whole groups of four
    QByteArray bytes;
    bytes.reserve(text.size() / 4 * 3 + 3);
    for (int at = 0; at < text.size(); at += PieceChars) {
        const QStringRef piece = text.midRef(at, PieceChars);
        // Padding ends the data: none may stand before the last piece.
        if (at + PieceChars < text.size() && piece.contains(QLatin1Char('=')))
            return std::nullopt;
        const auto decoded = QByteArray::fromBase64Encoding(
            piece.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
        if (!decoded)
            return std::nullopt;
        bytes += *decoded;
    }
    return bytes;
}

bool readBlock(const QJsonValue &entry, int index, Block *block, QString *error)
{
    const QJsonObject object = entry.toObject();
    const QJsonValue marker = object.value(QStringLiteral("marker"));
    const QJsonValue data = object.value(QStringLiteral("data"));
    if (!entry.isObject() || !marker.isString() || !data.isString())
        return fail(error,
                    QStringLiteral("block %1 has no \"marker\" and \"data\" texts").arg(index));
    const std::optional<QByteArray> decoded = fromBase64(data.toString());
    if (!decoded)
        return fail(error, QStringLiteral("the data of block %1 (%2) is not Base64")
                               .arg(index)
                               .arg(marker.toString()));
    block->marker = marker.toString();
    block->data = *decoded;
    return true;
}

// Read as little-endian, as BMP headers are.
quint32 littleEndian32(const QByteArray &data, int offset)
{
    return quint32(quint8(data[offset])) | (quint32(quint8(data[offset + 1])) << 8) |
           (quint32(quint8(data[offset + 2])) << 16) | (quint32(quint8(data[offset + 3])) << 24);
}

// "BM", then reserved bytes that are zero and an info header of a size that
// one of the format's versions has: a setup that begins with "BMODE ..." is
// no picture.
bool isBmp(const QByteArray &data)
{
    static const quint32 InfoHeaderSizes[] = {12, 16, 40, 52, 56, 64, 108, 124};
    if (data.size() < 26 || !data.startsWith("BM") || littleEndian32(data, 6) != 0)
        return false;
    const quint32 infoSize = littleEndian32(data, 14);
    return std::find(std::begin(InfoHeaderSizes), std::end(InfoHeaderSizes), infoSize) !=
           std::end(InfoHeaderSizes);
}

// A zlib stream begins with two bytes that name deflate and are a multiple
// of 31 together; a report's content follows its 4-byte length.
bool hasZlibHeader(const QByteArray &file)
{
    const int method = quint8(file[4]);
    const int flags = quint8(file[5]);
    return (method & 0x0f) == 8 && (method >> 4) <= 7 && (method * 256 + flags) % 31 == 0;
}

}  // namespace

bool read(const QByteArray &file, Report *report, QString *error)
{
    if (file.size() < 6)
        return fail(error, QStringLiteral("too short to be a report (%1 bytes)").arg(file.size()));
    if (!hasZlibHeader(file))
        return fail(error, QStringLiteral("not a Tarvik report: no compressed content follows "
                                          "its first 4 bytes"));
    const quint32 declared = (quint32(quint8(file[0])) << 24) | (quint32(quint8(file[1])) << 16) |
                             (quint32(quint8(file[2])) << 8) | quint32(quint8(file[3]));
    if (qint64(declared) > (file.size() - 4) * MaxDeflateRatio)
        return fail(error, QStringLiteral("declares %1 bytes of content, more than its %2 "
                                          "compressed bytes can hold")
                               .arg(declared)
                               .arg(file.size() - 4));
    QJsonDocument document;
    {
        // The text goes once it is parsed: the document holds what is needed.
        const QByteArray json = qUncompress(file);
        if (json.isEmpty() || json.size() != qint64(declared))
            return fail(error, QStringLiteral("the compressed content is damaged"));
        QJsonParseError parse;
        document = QJsonDocument::fromJson(json, &parse);
        if (parse.error != QJsonParseError::NoError)
            return fail(error, QStringLiteral("the content is not valid JSON: %1 at byte %2")
                                   .arg(parse.errorString())
                                   .arg(parse.offset));
    }
    const QJsonObject object = document.object();
    const QJsonValue log = object.value(QStringLiteral("report"));
    const QJsonValue binaries = object.value(QStringLiteral("binaries"));
    if (!document.isObject() || !log.isString() || !binaries.isArray())
        return fail(error,
                    QStringLiteral("the content has no \"report\" text and \"binaries\" list"));

    Report result;
    result.log = log.toString();
    const QJsonArray entries = binaries.toArray();
    result.blocks.resize(entries.size());
    for (int i = 0; i < entries.size(); ++i) {
        if (!readBlock(entries.at(i), i + 1, &result.blocks[i], error))
            return false;
    }
    *report = result;
    return true;
}

QString extension(const QByteArray &data)
{
    if (data.startsWith("\x89PNG\r\n\x1a\n"))
        return QStringLiteral("png");
    if (isBmp(data))
        return QStringLiteral("bmp");
    QTextCodec::ConverterState state;
    const QString text =
        QTextCodec::codecForName("UTF-8")->toUnicode(data.constData(), data.size(), &state);
    if (state.invalidChars > 0)
        return QStringLiteral("bin");
    for (const QChar c : text) {
        if (c.category() == QChar::Other_Control && c != '\n' && c != '\r' && c != '\t')
            return QStringLiteral("bin");
    }
    return QStringLiteral("txt");
}

QStringList fileNames(const QVector<Block> &blocks)
{
    QSet<QString> taken;
    // The next number to try for each marker: a marker that recurs thousands
    // of times takes its next name at once, not after trying every name before.
    QHash<QString, int> nextNumber;
    QStringList names;
    names.reserve(blocks.size());
    for (const Block &block : blocks) {
        // Character by character: a regular expression does not match at all
        // in a marker that is no valid UTF-16 (a lone surrogate from JSON's
        // "\ud800"), and would leave its "/" in the name.
        QString base = block.marker;
        for (QChar &c : base) {
            const bool safe = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) ||
                              (c >= QLatin1Char('a') && c <= QLatin1Char('z')) ||
                              (c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
                              c == QLatin1Char('_') || c == QLatin1Char('.') ||
                              c == QLatin1Char('-');
            if (!safe)
                c = QLatin1Char('_');
        }
        if (base.isEmpty() || base.startsWith(QLatin1Char('.')))
            base.prepend(QStringLiteral("block"));
        QString name = base;
        if (taken.contains(name)) {
            int &n = nextNumber[base];
            n = qMax(n, 2);
            do
                name = base + QLatin1Char('-') + QString::number(n++);
            while (taken.contains(name));
        }
        taken.insert(name);
        names.append(name + QLatin1Char('.') + extension(block.data));
    }
    return names;
}

}  // namespace ReportFile
