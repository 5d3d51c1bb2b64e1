#pragma once

// XDR (RFC 4506) decoding from a borrowed byte buffer. Every length is checked
// against the caller's bound and against the bytes left; the first failure
// clears ok() and every later get fails too, so a decoder may read a whole
// layout and test once at the end. Nothing throws.

#include "tools/oncrpc/xdrwriter.h"

#include <string>

namespace oncrpc {

class XdrReader
{
public:
    XdrReader(const std::uint8_t *data, std::size_t size) : m_data(data), m_size(size) {}
    explicit XdrReader(ByteView bytes) : XdrReader(bytes.data, bytes.size) {}

    bool getUint32(std::uint32_t &value);
    bool getInt32(std::int32_t &value);
    // Only 0 and 1 are booleans; anything else is a decode failure.
    bool getBool(bool &value);
    // The view points into the reader's buffer and lives as long as it does.
    bool getOpaque(ByteView &bytes, std::uint32_t maxLength);
    bool getString(std::string &text, std::uint32_t maxLength);
    bool skipOpaque(std::uint32_t maxLength);

    bool ok() const { return m_ok; }
    std::size_t remaining() const { return m_size - m_pos; }
    // True when decoding succeeded and consumed every byte.
    bool atEnd() const { return m_ok && m_pos == m_size; }
    bool fail()
    {
        m_ok = false;
        return false;
    }

private:
    const std::uint8_t *m_data;
    std::size_t m_size;
    std::size_t m_pos = 0;
    bool m_ok = true;
};

}  // namespace oncrpc
