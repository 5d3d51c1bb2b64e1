#pragma once

// Reassembles one ONC RPC record from TCP record-marking fragments (RFC 5531
// section 11): each fragment is a 4-byte big-endian header (top bit = last
// fragment, low 31 bits = length) followed by that many bytes. The record is
// bounded by maxRecordSize; a larger record, or a fragment header that would
// exceed it, puts the assembler in the failed state (the stream cannot be
// resynchronised, so the connection should be closed). The buffer grows with
// the bytes that actually arrive, not with what a header announces.
//
// Two ways to feed it:
// - feed(): copy from bytes the caller already received; stops at the end of
//   a record so bytes of the next record stay with the caller;
// - window()/commit(): receive straight into the record buffer (one copy less);
//   the window never reaches past the current fragment or header.

#include "tools/oncrpc/xdrwriter.h"

namespace oncrpc {

class RecordAssembler
{
public:
    explicit RecordAssembler(std::size_t maxRecordSize) : m_maxRecordSize(maxRecordSize) {}

    std::size_t feed(const std::uint8_t *data, std::size_t size);

    struct Window
    {
        std::uint8_t *data = nullptr;
        std::size_t size = 0;
    };
    // Where the next bytes go and at most how many; empty when a record is
    // complete or the assembler failed. May grow the buffer by about as much
    // as it already holds.
    Window window();
    // Declares that n bytes were written into the last window.
    void commit(std::size_t n);

    bool hasRecord() const { return m_complete; }
    bool failed() const { return m_failed; }
    // The complete record (payload of all fragments, headers removed).
    ByteView record() const { return {m_record.data(), m_filled}; }
    // Starts the next record; keeps the buffer's capacity. Clears a failure.
    void reset();
    // Memory the buffer takes now.
    std::size_t bufferSize() const { return m_record.capacity(); }
    // Gives the buffer's memory back; only between records.
    void releaseBuffer();
    void setMaxRecordSize(std::size_t maxRecordSize) { m_maxRecordSize = maxRecordSize; }

private:
    void headerComplete();

    std::size_t m_maxRecordSize;
    std::vector<std::uint8_t> m_record;  // m_filled bytes received, the rest room
    std::size_t m_filled = 0;
    std::uint8_t m_header[4] = {};
    std::size_t m_headerFill = 0;
    std::size_t m_fragmentLeft = 0;
    bool m_inFragment = false;
    bool m_lastFragment = false;
    bool m_complete = false;
    bool m_failed = false;
};

}  // namespace oncrpc
