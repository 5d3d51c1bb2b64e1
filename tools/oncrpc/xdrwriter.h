#pragma once

// XDR (RFC 4506) encoding into a growing byte buffer, with optional ONC RPC
// record marking around what is written. Plain C++, no Qt.

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace oncrpc {

// A borrowed run of bytes; never owns what it points at.
struct ByteView
{
    const std::uint8_t *data = nullptr;
    std::size_t size = 0;
};

class XdrWriter
{
public:
    void putUint32(std::uint32_t value);
    void putInt32(std::int32_t value) { putUint32(static_cast<std::uint32_t>(value)); }
    void putBool(bool value) { putUint32(value ? 1 : 0); }
    // Variable-length opaque: length word, bytes, zero padding to four bytes.
    void putOpaque(ByteView bytes);
    void putString(std::string_view text);
    // Length word only, for callers that send a large body themselves (writev)
    // right after the buffer; they send paddingFor(length) zero bytes after it.
    void putOpaqueLength(std::uint32_t length) { putUint32(length); }
    static std::size_t paddingFor(std::size_t length) { return (4 - (length & 3)) & 3; }

    // Record marking: beginRecord() reserves the fragment header at the current
    // position; endRecord() fills it in as one last fragment covering everything
    // written since, plus trailingBytes the caller sends after the buffer.
    void beginRecord();
    void endRecord(std::size_t trailingBytes = 0);

    const std::vector<std::uint8_t> &data() const { return m_data; }
    std::size_t size() const { return m_data.size(); }
    void clear() { m_data.clear(); }

private:
    std::vector<std::uint8_t> m_data;
    std::size_t m_recordStart = 0;
};

}  // namespace oncrpc
