#pragma once

// Finds where an instrument's answer ends on a raw socket, where nothing but
// the bytes themselves marks the end: an answer ends at a line feed, except
// that an answer beginning with an IEEE 488.2 definite-length block header
// (#<n><n length digits>) ends at the first line feed after the block, so a
// binary block may hold line feeds. The framer sees every byte of the stream
// once, in order, and keeps its state between calls.

#include <cstddef>
#include <cstdint>

class AnswerFramer
{
public:
    // Consumes bytes of the current answer from the front of data, at most size,
    // and returns how many; sets ended when the last of them ends the answer
    // (the next byte then starts a new answer).
    std::size_t consume(const std::uint8_t *data, std::size_t size, bool &ended);
    // Bytes of block data still expected (0 outside a block's data), so a
    // caller may receive them straight into its own buffer.
    std::uint64_t blockBytesLeft() const { return m_state == State::BlockData ? m_left : 0; }
    // Forgets the current answer (device clear).
    void reset() { m_state = State::Start; }

private:
    enum class State { Start, Hash, LengthDigits, BlockData, Line };

    State m_state = State::Start;
    int m_digitsLeft = 0;
    std::uint64_t m_left = 0;
};
