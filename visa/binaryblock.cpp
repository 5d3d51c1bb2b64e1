/*
 * Sorts bytes into loggable text and binary by length and content, and cuts text at its first NUL
 * before decoding.
 */
#include "visa/binaryblock.h"

#include <algorithm>

namespace {

constexpr int TextLimit = 50;

bool isPlainText(char byte)
{
    return byte == '\n' || byte == '\r' || (byte >= 0x20 && byte <= 0x7E);
}

}  // namespace

bool BinaryBlock::isBinary(const QByteArray &bytes)
{
    // An empty block counts as text, since all_of is true for no bytes.
    return bytes.size() >= TextLimit || !std::all_of(bytes.cbegin(), bytes.cend(), isPlainText);
}

QByteArray BinaryBlock::textBytes(const QByteArray &bytes)
{
    return bytes.left(int(qstrnlen(bytes.constData(), uint(bytes.size()))));
}

QString BinaryBlock::toText(const QByteArray &bytes)
{
    const QByteArray text = textBytes(bytes);
    return QString::fromUtf8(text.constData(), text.size());
}
