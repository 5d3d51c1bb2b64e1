/*
 * Judges a picture by its bytes alone and settles the form in which a page gets it. The bytes must
 * pass a known format, a claimed size within MaxPixels and a full decode, in that order; the first
 * failure ends the work with problem set. What decodes is embedded, unchanged or as PNG, if the
 * caller's budget allows.
 */
#include "reportpicture.h"

#include <QBuffer>
#include <QImage>
#include <QImageReader>

#include <algorithm>
#include <iterator>

namespace ReportPicture {

namespace {

// Formats every browser shows from a data: URL, by Qt's name and MIME subtype.
const struct
{
    const char *format;
    const char *type;
} BrowserFormats[] = {
    {"png", "png"}, {"jpeg", "jpeg"}, {"jpg", "jpeg"}, {"gif", "gif"}, {"bmp", "bmp"},
};

// An empty result tells read() to convert. The comparison is case-sensitive, so the table holds
// lower-case names.
QString browserType(const QString &format)
{
    for (const auto &entry : BrowserFormats) {
        if (format == QLatin1String(entry.format))
            return QString::fromLatin1(entry.type);
    }
    return QString();
}

}  // namespace

Picture read(const QByteArray &bytes, qint64 *budget)
{
    Picture picture;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    picture.format = QString::fromLatin1(reader.format());
    if (picture.format.isEmpty()) {
        picture.problem = QStringLiteral("its bytes are in no picture format");
        return picture;
    }
    // Asked before the decode takes memory for the pixels; the qint64 cast keeps the product from
    // overflowing int. 4096 × 4096 equals the limit and passes, 4097 × 4096 does not.
    const QSize claimed = reader.size();
    if (claimed.isValid() && qint64(claimed.width()) * claimed.height() > MaxPixels) {
        picture.size = claimed;
        picture.problem = QStringLiteral("%1 × %2 pixels are more than the reader decodes")
                              .arg(claimed.width())
                              .arg(claimed.height());
        return picture;
    }
    const QImage image = reader.read();
    if (image.isNull()) {
        picture.problem = QStringLiteral("it does not decode as %1: %2")
                              .arg(picture.format.toUpper(), reader.errorString());
        return picture;
    }
    picture.decodes = true;
    picture.size = image.size();

    QByteArray shown = bytes;
    picture.embeddedType = browserType(picture.format);
    if (picture.embeddedType.isEmpty()) {
        shown.clear();
        QBuffer converted(&shown);
        converted.open(QIODevice::WriteOnly);
        image.save(&converted, "PNG");
        picture.embeddedType = QStringLiteral("png");
        picture.note =
            QStringLiteral("converted from %1 to PNG for the page").arg(picture.format.toUpper());
    }
    // Compares the size after conversion. A picture left out still counts as decoded and is not
    // charged, so a smaller one may fit later.
    if (shown.size() > *budget) {
        picture.note = QStringLiteral(
                           "left out: its %1 bytes are more than the page still "
                           "embeds (%2 bytes); --extract writes it")
                           .arg(shown.size())
                           .arg(qMax<qint64>(0, *budget));
        picture.embeddedType.clear();
        return picture;
    }
    *budget -= shown.size();
    picture.embedded = shown;
    return picture;
}

}  // namespace ReportPicture
