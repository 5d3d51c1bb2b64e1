#pragma once

#include <QByteArray>

#include <cstddef>

// An unsigned number as the PE format stores it: little-endian.
template <typename Number>
QByteArray littleEndian(Number value)
{
    QByteArray bytes;
    for (std::size_t byte = 0; byte < sizeof(Number); ++byte)
        bytes.append(char((value >> (8 * byte)) & 0xff));
    return bytes;
}

// The start of a Windows library (a PE file) built for the given machine: a
// DOS header whose offset at 0x3c leads to the PE signature at 0x80, the
// machine field after it, and the rest of the file header zeroed. Enough for
// the header reader and for a loader that refuses it.
inline QByteArray madePeHeader(quint16 machine)
{
    constexpr quint32 peOffset = 0x80;
    QByteArray bytes("MZ");
    bytes.append(0x3c - bytes.size(), '\0');
    bytes.append(littleEndian(peOffset));
    bytes.append(int(peOffset) - bytes.size(), '\0');
    bytes.append("PE\0\0", 4);
    bytes.append(littleEndian(machine));
    bytes.append(18, '\0');
    return bytes;
}
