/*
 * Writes and reads the length header in front of binary data; parse() takes at most nine length
 * digits.
 */
#include "scpiblock.h"

QByteArray ScpiBlock::header(qint64 length, int digits)
{
    const QByteArray text = QByteArray::number(length).rightJustified(digits, '0');
    return '#' + QByteArray::number(text.size()) + text;
}

bool ScpiBlock::parse(const QByteArray &block, QByteArray *data)
{
    if (block.size() < 2 || block.at(0) != '#' || block.at(1) < '1' || block.at(1) > '9')
        return false;
    const int digits = block.at(1) - '0';
    if (block.size() < 2 + digits)
        return false;
    bool ok = false;
    const qint64 length = block.mid(2, digits).toLongLong(&ok);
    // Refuses a negative length, as in "#2-5", and one beyond the bytes present, so the cast to
    // int below loses nothing.
    if (!ok || length < 0 || length > block.size() - 2 - digits)
        return false;
    *data = block.mid(2 + digits, int(length));
    return true;
}
