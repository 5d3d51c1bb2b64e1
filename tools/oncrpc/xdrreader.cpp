/*
 * Takes values from the front of the buffer by moving m_pos, with getUint32() under every other
 * get. A failed get leaves its output argument unchanged and clears m_ok, which getUint32() tests
 * first, so no later get can succeed.
 */
#include "tools/oncrpc/xdrreader.h"

namespace oncrpc {

bool XdrReader::getUint32(std::uint32_t &value)
{
    if (!m_ok || remaining() < 4) {
        return fail();
    }
    const std::uint8_t *p = m_data + m_pos;
    value = (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) |
            std::uint32_t(p[3]);
    m_pos += 4;
    return true;
}

bool XdrReader::getInt32(std::int32_t &value)
{
    std::uint32_t raw = 0;
    if (!getUint32(raw)) {
        return false;
    }
    value = static_cast<std::int32_t>(raw);
    return true;
}

bool XdrReader::getBool(bool &value)
{
    std::uint32_t raw = 0;
    if (!getUint32(raw) || raw > 1) {
        return fail();
    }
    value = raw == 1;
    return true;
}

bool XdrReader::getOpaque(ByteView &bytes, std::uint32_t maxLength)
{
    std::uint32_t length = 0;
    if (!getUint32(length) || length > maxLength) {
        return fail();
    }
    // Padding counts as part of the value: a length of 5 needs 8 bytes, so 6 remaining bytes fail.
    // Consuming it keeps the next get on a word boundary.
    const std::size_t padded = std::size_t(length) + XdrWriter::paddingFor(length);
    if (padded > remaining()) {
        return fail();
    }
    bytes = {m_data + m_pos, length};
    m_pos += padded;
    return true;
}

bool XdrReader::getString(std::string &text, std::uint32_t maxLength)
{
    ByteView bytes;
    if (!getOpaque(bytes, maxLength)) {
        return false;
    }
    // Copies the bytes, so unlike a view the text may outlive the buffer.
    text.assign(reinterpret_cast<const char *>(bytes.data), bytes.size);
    return true;
}

bool XdrReader::skipOpaque(std::uint32_t maxLength)
{
    ByteView ignored;
    return getOpaque(ignored, maxLength);
}

}  // namespace oncrpc
