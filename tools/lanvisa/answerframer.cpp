/*
 * Runs a byte stream through a small state machine and stops just after the line feed that ends an
 * answer. Block data is skipped by count, so line feeds inside it end nothing. The state and both
 * counters outlive a call, so an answer may arrive split at any byte.
 */
#include "tools/lanvisa/answerframer.h"

#include <algorithm>
#include <cstring>

std::size_t AnswerFramer::consume(const std::uint8_t *data, std::size_t size, bool &ended)
{
    ended = false;
    std::size_t used = 0;
    while (used < size) {
        const std::uint8_t byte = data[used];
        switch (m_state) {
            case State::Start:
                // Only '#' is consumed here; any other byte is left for Line, since it may itself
                // be the line feed that ends an empty answer.
                m_state = byte == '#' ? State::Hash : State::Line;
                if (m_state == State::Hash) {
                    ++used;
                }
                continue;
            case State::Hash:
                // "#0" (indefinite length) and anything else end at a line feed.
                if (byte >= '1' && byte <= '9') {
                    m_digitsLeft = byte - '0';
                    m_left = 0;
                    m_state = State::LengthDigits;
                    ++used;
                } else {
                    m_state = State::Line;
                }
                continue;
            case State::LengthDigits:
                if (byte < '0' || byte > '9') {
                    m_state = State::Line;
                    continue;
                }
                // At most nine digits: the length stays far below 2^64.
                m_left = m_left * 10 + (byte - '0');
                ++used;
                // "#3120" reads three digits, making m_left 1, 12, then 120, and enters BlockData;
                // "#10" has length zero and goes straight to Line.
                if (--m_digitsLeft == 0) {
                    m_state = m_left > 0 ? State::BlockData : State::Line;
                }
                continue;
            case State::BlockData: {
                // The minimum is taken in 64 bits before narrowing, so a block longer than this
                // call's data cannot be cut to a wrong count.
                const std::size_t n = std::size_t(std::min<std::uint64_t>(m_left, size - used));
                used += n;
                m_left -= n;
                if (m_left == 0) {
                    m_state = State::Line;
                }
                continue;
            }
            case State::Line: {
                const void *lf = std::memchr(data + used, '\n', size - used);
                if (!lf) {
                    return size;
                }
                used = std::size_t(static_cast<const std::uint8_t *>(lf) - data) + 1;
                m_state = State::Start;
                ended = true;
                return used;
            }
        }
    }
    return used;
}
