#pragma once

// Lets another thread end a link's blocking waits at once, for viClose while
// an operation runs. Once raised it stays raised: an interrupted link is on
// its way to being closed. raise() and isRaised() are thread-safe.

#include "tools/lanvisa/socketapi.h"

#include <atomic>

class Interruption
{
public:
    Interruption();
    ~Interruption();
    Interruption(const Interruption &) = delete;
    Interruption &operator=(const Interruption &) = delete;

    void raise();
    bool isRaised() const { return m_raised.load(); }
    // Becomes readable once raised, so SocketApi::poll() can wait for it
    // beside a socket: the read end of a pipe on POSIX, a UDP socket connected
    // to itself on Windows (WSAPoll waits for sockets only). InvalidHandle if
    // the system gave none (then only isRaised() tells).
    SocketApi::Handle fd() const { return m_readEnd; }

private:
    std::atomic<bool> m_raised{false};
    SocketApi::Handle m_readEnd = SocketApi::InvalidHandle;
    // The same socket as m_readEnd on Windows.
    SocketApi::Handle m_writeEnd = SocketApi::InvalidHandle;
};
