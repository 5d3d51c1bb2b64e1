#pragma once

#include <QByteArray>
#include <QString>

// How a block of bytes exchanged with an instrument is shown in the log: plain
// short text is written as it is, anything else only by a marker whose bytes
// go to the report's binary section.
class BinaryBlock
{
public:
    // True for blocks of 50 bytes or more and for blocks holding a byte other
    // than LF, CR or printable ASCII (0x20 to 0x7E).
    static bool isBinary(const QByteArray &bytes);

    // The bytes up to the first NUL byte, which ends an answer read as text.
    static QByteArray textBytes(const QByteArray &bytes);
    // The bytes decoded as UTF-8 up to the first NUL byte.
    static QString toText(const QByteArray &bytes);
};
