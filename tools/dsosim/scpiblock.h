#pragma once

#include <QByteArray>

// IEEE 488.2 definite-length blocks: "#", one digit n, n digits of length,
// the data.
class ScpiBlock
{
public:
    // The header announcing length data bytes, e.g. "#41234"; with digits
    // set, the length has that many digits, zero-padded ("#9000001234"), as
    // some DSOs send every block.
    static QByteArray header(qint64 length, int digits = 0);
    // Splits a complete block into its data; false when block is no
    // definite-length block or its data is shorter than announced. Bytes after
    // the announced data are ignored.
    static bool parse(const QByteArray &block, QByteArray *data);
};
