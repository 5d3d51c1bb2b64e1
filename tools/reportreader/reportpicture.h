#pragma once

#include <QByteArray>
#include <QSize>
#include <QString>

// A picture from a report as a page shows it: decoded to learn whether it
// is one, embedded as a browser shows it (PNG, JPEG, GIF and BMP as they
// came, any other format Qt reads converted to PNG), within what a page
// embeds in all.
namespace ReportPicture {

struct Picture
{
    QString format;        // the format the bytes claim ("png", "ppm"); empty: none Qt knows
    QSize size;            // once decoded
    bool decodes = false;  // false: problem says why
    QString problem;
    QByteArray embedded;   // what the page embeds; empty when nothing is
    QString embeddedType;  // its MIME subtype: "png", "jpeg", "gif", "bmp"
    QString note;          // what the page did with it: converted, or left out and why
};

// Pictures above this many pixels are not decoded: their memory would be
// many times the report's.
constexpr qint64 MaxPixels = 16 * 1024 * 1024;

// Reads bytes as a picture; what it embeds is taken from budget, the bytes
// the page may still embed.
Picture read(const QByteArray &bytes, qint64 *budget);

}  // namespace ReportPicture
