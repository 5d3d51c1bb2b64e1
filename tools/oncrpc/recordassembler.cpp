/*
 * Rebuilds one record from a byte stream that carries it as fragments, each behind a four-byte
 * header. window() offers the place for the next bytes, header or payload, and commit() accounts
 * for what was written there; feed() repeats the pair for bytes already in memory. After
 * completion or failure window() stays empty until reset().
 */
#include "tools/oncrpc/recordassembler.h"

#include <algorithm>
#include <cstring>

namespace oncrpc {

namespace {

// The first room a fragment gets; later the buffer doubles.
constexpr std::size_t FirstGrowth = 64 * 1024;

}  // namespace

std::size_t RecordAssembler::feed(const std::uint8_t *data, std::size_t size)
{
    std::size_t used = 0;
    while (used < size) {
        const Window w = window();
        if (w.size == 0) {
            break;
        }
        const std::size_t n = std::min(w.size, size - used);
        std::memcpy(w.data, data + used, n);
        commit(n);
        used += n;
    }
    // Less than size means the record completed or failed first; the rest was not consumed.
    return used;
}

RecordAssembler::Window RecordAssembler::window()
{
    if (m_complete || m_failed) {
        return {};
    }
    if (!m_inFragment) {
        return {m_header + m_headerFill, 4 - m_headerFill};
    }
    if (m_record.size() == m_filled) {
        // Room grows with the data received, not the announced length: a first fragment of 200000
        // bytes gets 65536, 65536, then 68928.
        const std::size_t growth = std::min(m_fragmentLeft, std::max(FirstGrowth, m_filled));
        m_record.resize(m_filled + growth);
    }
    return {m_record.data() + m_filled, std::min(m_fragmentLeft, m_record.size() - m_filled)};
}

void RecordAssembler::commit(std::size_t n)
{
    if (m_complete || m_failed || n == 0) {
        return;
    }
    if (!m_inFragment) {
        m_headerFill += std::min(n, 4 - m_headerFill);
        if (m_headerFill == 4) {
            headerComplete();
        }
        return;
    }
    const std::size_t taken = std::min({n, m_fragmentLeft, m_record.size() - m_filled});
    m_filled += taken;
    m_fragmentLeft -= taken;
    if (m_fragmentLeft == 0) {
        m_inFragment = false;
        m_complete = m_lastFragment;
    }
}

void RecordAssembler::headerComplete()
{
    const std::uint32_t header = (std::uint32_t(m_header[0]) << 24) |
                                 (std::uint32_t(m_header[1]) << 16) |
                                 (std::uint32_t(m_header[2]) << 8) | std::uint32_t(m_header[3]);
    const std::size_t length = header & 0x7FFFFFFFu;
    m_headerFill = 0;
    m_lastFragment = (header & 0x80000000u) != 0;
    // Comparing with the room left avoids an overflowing sum: with a limit of 100 and 60 filled, a
    // length of 41 fails.
    if (length > m_maxRecordSize - std::min(m_maxRecordSize, m_filled)) {
        m_failed = true;
        return;
    }
    if (length == 0) {
        // An empty last fragment ends the record; after any other empty one the next header is
        // read.
        m_complete = m_lastFragment;
        return;
    }
    m_fragmentLeft = length;
    m_inFragment = true;
}

void RecordAssembler::reset()
{
    m_record.clear();
    m_filled = 0;
    m_headerFill = 0;
    m_fragmentLeft = 0;
    m_inFragment = false;
    m_lastFragment = false;
    m_complete = false;
    m_failed = false;
}

void RecordAssembler::releaseBuffer()
{
    // clear() would keep the capacity; the swap gives the memory up.
    std::vector<std::uint8_t>().swap(m_record);
    m_filled = 0;
}

}  // namespace oncrpc
