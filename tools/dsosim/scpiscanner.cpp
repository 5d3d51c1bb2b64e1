/*
 * Walks a byte buffer with a small state machine and records each unit as a pair of offsets into
 * that buffer. next() runs until a separator, a line feed or the end of the data; on the way
 * markContent() widens the current unit and closeUnit() publishes it. State and offsets survive
 * between calls, so the caller has to pass the same buffer each time, only appended to, and report
 * bytes removed from its front through discard(). finish() closes the last unit once no more data
 * will come.
 */
#include "scpiscanner.h"

namespace {

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool isWhiteSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f';
}

}  // namespace

ScpiScanner::ScpiScanner(char separator) : m_separator(separator) {}

ScpiScanner::Token ScpiScanner::next(const QByteArray &data)
{
    const int size = data.size();
    while (m_position < size) {
        const char c = data.at(m_position);
        switch (m_state) {
            case State::Plain:
                if (c == '\n' || c == m_separator) {
                    closeUnit(m_position);
                    ++m_position;
                    return c == '\n' ? Terminator : Separator;
                }
                if (c == '\'' || c == '"') {
                    // The opening character is remembered because only the same one closes the
                    // string; the other kind of quote is content.
                    m_state = State::Quoted;
                    m_quote = c;
                    markContent(m_position + 1);
                    ++m_position;
                } else if (c == '#' && m_position + 1 >= size) {
                    // The position stays on the '#', so the next call looks at it again together
                    // with the byte after it.
                    return Incomplete;  // cannot tell a block from a plain '#' yet
                } else if (c == '#' && isDigit(data.at(m_position + 1))) {
                    const int digits = data.at(m_position + 1) - '0';
                    markContent(m_position + 2);
                    m_position += 2;
                    if (digits == 0) {
                        m_state = State::IndefiniteBlock;
                    } else {
                        m_state = State::BlockDigits;
                        m_blockDigits = digits;
                        m_blockDigitsStart = m_position;
                    }
                } else {
                    if (!isWhiteSpace(c))
                        markContent(m_position + 1);
                    ++m_position;
                }
                break;
            case State::Quoted:
                // A doubled quote needs no case of its own: in 'it''s' the second quote closes the
                // string and the third opens it again at once.
                if (c == m_quote)
                    m_state = State::Plain;
                markContent(m_position + 1);
                ++m_position;
                break;
            case State::BlockDigits: {
                // The length digits may arrive in pieces. They are not kept: the next call with
                // more data reads them all again from m_blockDigitsStart.
                if (size - m_blockDigitsStart < m_blockDigits) {
                    m_position = size;
                    return Incomplete;
                }
                // At most nine digits are read, so the length cannot overflow. For "#15hello" one
                // digit is read at offset 2, the length is 5 and the data starts at offset 3.
                qint64 length = 0;
                bool valid = true;
                for (int i = 0; i < m_blockDigits; ++i) {
                    const char digit = data.at(m_blockDigitsStart + i);
                    valid = valid && isDigit(digit);
                    length = length * 10 + (digit - '0');
                }
                // A malformed header is plain text: scan the digits again as such.
                m_state = valid ? State::BlockData : State::Plain;
                // In "#3a;b" the digits "a;b" are invalid, so scanning goes back to offset 2 and
                // the ';' separates after all.
                m_position = valid ? m_blockDigitsStart + m_blockDigits : m_blockDigitsStart;
                m_blockRemaining = valid ? length : 0;
                markContent(m_position);
                if (valid && length == 0)
                    m_state = State::Plain;
                break;
            }
            case State::BlockData: {
                // The buffer may end inside the block; what is still owed stays in
                // m_blockRemaining for the next call. The step never exceeds the bytes present, so
                // it fits an int.
                const qint64 take = qMin<qint64>(m_blockRemaining, size - m_position);
                m_position += int(take);
                m_blockRemaining -= take;
                markContent(m_position);
                if (m_blockRemaining == 0)
                    m_state = State::Plain;
                break;
            }
            case State::IndefiniteBlock:
                // Such a block runs up to the message terminator.
                if (c == '\n') {
                    m_state = State::Plain;
                } else {
                    markContent(m_position + 1);
                    ++m_position;
                }
                break;
        }
    }
    if (m_state == State::BlockDigits)
        m_position = m_blockDigitsStart;
    return Incomplete;
}

bool ScpiScanner::finish(const QByteArray &data)
{
    // Whatever is left is content: an unterminated string or a block shorter
    // than announced belongs to the last unit as it is.
    if (m_state != State::Plain) {
        markContent(data.size());
    } else {
        for (int i = m_position; i < data.size(); ++i) {
            if (!isWhiteSpace(data.at(i)))
                markContent(i + 1);
        }
    }
    m_state = State::Plain;
    // Has to be read before closeUnit(), which resets m_contentStart.
    const bool hasContent = m_contentStart >= 0;
    closeUnit(data.size());
    m_position = data.size();
    return hasContent;
}

QByteArray ScpiScanner::unit(const QByteArray &data) const
{
    return data.mid(m_unitStart, m_unitEnd - m_unitStart);
}

void ScpiScanner::discard(int count)
{
    // Scan state is kept, so a unit that is only half there can go on after the shift: with
    // content 8 to 12, discarding 8 bytes leaves 0 to 4. Take unit() before discarding the bytes
    // it lies in.
    m_position -= count;
    m_unitStart -= count;
    m_unitEnd -= count;
    m_blockDigitsStart -= count;
    if (m_contentStart >= 0) {
        m_contentStart -= count;
        m_contentEnd -= count;
    }
}

void ScpiScanner::closeUnit(int position)
{
    // Called when a unit ends: records it and begins the next one.
    m_unitStart = m_contentStart >= 0 ? m_contentStart : position;
    // The end is that of the last content, which drops trailing white space: " *RST ;" gives 1 to
    // 5 although the separator is at 6. A unit without content gets two equal offsets.
    m_unitEnd = m_contentStart >= 0 ? m_contentEnd : position;
    m_contentStart = -1;
    m_contentEnd = -1;
}

// The start is taken from m_position, so for the first byte of a unit this must run before the
// position moves on.
void ScpiScanner::markContent(int end)
{
    if (m_contentStart < 0) {
        // Content starts at the first significant byte seen for this unit.
        m_contentStart = m_position;
    }
    m_contentEnd = end;
}
