#pragma once

// One TCP connection over a non-blocking socket (SocketApi: POSIX sockets or
// Winsock). Every blocking step (connect, send, receive) waits with poll()
// until a deadline, so nothing blocks without bound, and ends at once with
// Interrupted when the connection's interruption is raised. Not thread-safe:
// its owner serialises calls.

#include "tools/lanvisa/deadline.h"
#include "tools/lanvisa/interruption.h"
#include "tools/lanvisa/socketapi.h"

#include <cstddef>
#include <cstdint>
#include <string>

class TcpConnection
{
public:
    enum class Result { Ok, Timeout, Closed, Error, Interrupted };

    // A resolved peer address with its numeric text ("127.0.0.2", "::1").
    using Address = SocketApi::Address;

    // interruption, if any, outlives the connection.
    explicit TcpConnection(const Interruption *interruption = nullptr)
        : m_interruption(interruption)
    {
    }
    ~TcpConnection();
    TcpConnection(const TcpConnection &) = delete;
    TcpConnection &operator=(const TcpConnection &) = delete;

    // Resolves a host name or numeric address (first IPv4 or IPv6 result).
    static bool resolve(const std::string &host, Address &address)
    {
        return SocketApi::resolve(host, address);
    }

    Result connect(const Address &address, std::uint16_t port, Deadline deadline);
    Result sendAll(const void *data, std::size_t size, Deadline deadline);
    // Receives at least one byte (up to size) unless the deadline passes first.
    // Bytes already there are taken even after the deadline: a caller that
    // loops checks the deadline itself.
    Result receiveSome(void *data, std::size_t size, std::size_t &received, Deadline deadline);
    // Drops every byte received so far, until none is left or the deadline
    // passes (Timeout: the peer keeps sending).
    Result discardReceived(Deadline deadline);
    void close();
    bool isOpen() const { return m_socket != SocketApi::InvalidHandle; }

private:
    enum class Wait { Readable, Writable };
    Result waitFor(Wait wait, Deadline deadline);
    bool interrupted() const { return m_interruption && m_interruption->isRaised(); }

    const Interruption *const m_interruption;
    SocketApi::Handle m_socket = SocketApi::InvalidHandle;
};
