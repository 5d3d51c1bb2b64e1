#pragma once

// The connection behind one instrument session: VXI-11 or a raw socket. Every
// call returns a VISA status and blocks at most about the given timeout (ms,
// 0xFFFFFFFF = infinite). The session serialises calls on one link; only
// interrupt() may be called from another thread at any time.

#include "tools/lanvisa/interruption.h"
#include "visa/visatypes.h"

#include <cstddef>
#include <cstdint>

class InstrumentLink
{
public:
    virtual ~InstrumentLink() = default;

    virtual ViStatus write(const std::uint8_t *data, std::size_t size, std::size_t &written,
                           std::uint32_t timeoutMs) = 0;
    // VI_SUCCESS when the answer ended, VI_SUCCESS_MAX_CNT when the buffer filled
    // first (the rest comes with the next read), a negative error otherwise;
    // received counts the bytes stored in every case.
    virtual ViStatus read(std::uint8_t *buffer, std::size_t size, std::size_t &received,
                          std::uint32_t timeoutMs) = 0;
    virtual ViStatus clear(std::uint32_t timeoutMs) = 0;
    virtual ViStatus readStb(ViUInt16 &stb, std::uint32_t timeoutMs) = 0;
    virtual ViStatus lock(std::uint32_t lockTimeoutMs) = 0;
    virtual ViStatus unlock() = 0;
    // Ends the link politely (bounded); the destructor closes what is left.
    virtual void close() = 0;

    // Ends the running call at once with VI_ERROR_INV_OBJECT (the session is
    // being closed), and every later call but close().
    void interrupt() { m_interruption.raise(); }

protected:
    // Watched by every connection of the link.
    Interruption m_interruption;
};
