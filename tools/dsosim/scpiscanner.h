#pragma once

#include <QByteArray>

// Finds the boundaries of SCPI program messages and of the units inside them.
// Quoted strings ('...' or "...", a doubled quote stays inside) and IEEE 488.2
// blocks ("#<n><n digits of length><data>" and the indefinite "#0<data>") are
// opaque: a separator or a line feed inside them ends nothing, so setup uploads
// and LeCroy VBS texts survive. Blocks are skipped by their declared length.
//
// The scanner is resumable: when the data ends inside a unit it reports
// Incomplete and continues from there once more data was appended.
class ScpiScanner
{
public:
    enum Token {
        Incomplete,  // data ended before a separator or terminator
        Separator,   // the separator character (';' between commands, ',' between arguments)
        Terminator,  // a line feed outside strings and definite blocks
    };

    explicit ScpiScanner(char separator);

    // Scans data from the current position. On Separator or Terminator the
    // unit is [unitStart(), unitEnd()) without surrounding white space and the
    // position is just behind the token; the next unit starts there.
    Token next(const QByteArray &data);

    // For data that is known to be complete (a VXI-11 message with END, one
    // command's argument text): the last unit ends at the end of the data.
    // Returns false when nothing but white space is left.
    bool finish(const QByteArray &data);

    int position() const { return m_position; }
    int unitStart() const { return m_unitStart; }
    int unitEnd() const { return m_unitEnd; }
    QByteArray unit(const QByteArray &data) const;
    // Drops the first count bytes of the caller's buffer from the bookkeeping.
    void discard(int count);

private:
    enum class State { Plain, Quoted, BlockDigits, BlockData, IndefiniteBlock };

    // Ends the current unit at position when it holds no content.
    void closeUnit(int position);
    void markContent(int end);

    char m_separator;
    State m_state = State::Plain;
    char m_quote = 0;
    int m_position = 0;
    int m_unitStart = 0;
    int m_unitEnd = 0;
    int m_contentStart = -1;
    int m_contentEnd = -1;
    int m_blockDigits = 0;
    int m_blockDigitsStart = 0;
    qint64 m_blockRemaining = 0;
};
