/*
 * Appends values in big-endian order to one vector, and patches the record header once the length
 * is known.
 */
#include "tools/oncrpc/xdrwriter.h"

#include <cstring>

namespace oncrpc {

void XdrWriter::putUint32(std::uint32_t value)
{
    const std::uint8_t bytes[4] = {std::uint8_t(value >> 24), std::uint8_t(value >> 16),
                                   std::uint8_t(value >> 8), std::uint8_t(value)};
    m_data.insert(m_data.end(), bytes, bytes + 4);
}

void XdrWriter::putOpaque(ByteView bytes)
{
    putUint32(static_cast<std::uint32_t>(bytes.size));
    // An empty view may hold a null pointer, so it is kept out of the pointer arithmetic.
    if (bytes.size > 0) {
        m_data.insert(m_data.end(), bytes.data, bytes.data + bytes.size);
    }
    m_data.insert(m_data.end(), paddingFor(bytes.size), 0);
}

void XdrWriter::putString(std::string_view text)
{
    putOpaque({reinterpret_cast<const std::uint8_t *>(text.data()), text.size()});
}

void XdrWriter::beginRecord()
{
    // Kept as an offset because the vector may move its memory as it grows.
    m_recordStart = m_data.size();
    putUint32(0);
}

void XdrWriter::endRecord(std::size_t trailingBytes)
{
    // The header's own 4 bytes are not counted: 44 bytes written since m_recordStart give 40,
    // stored as 0x80000028.
    const std::uint32_t length =
        static_cast<std::uint32_t>(m_data.size() - m_recordStart - 4 + trailingBytes);
    const std::uint32_t header = 0x80000000u | length;
    std::uint8_t *p = m_data.data() + m_recordStart;
    p[0] = std::uint8_t(header >> 24);
    p[1] = std::uint8_t(header >> 16);
    p[2] = std::uint8_t(header >> 8);
    p[3] = std::uint8_t(header);
}

}  // namespace oncrpc
