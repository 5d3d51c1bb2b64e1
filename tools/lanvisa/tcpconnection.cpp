/*
 * Drives a non-blocking socket by trying the call first and waiting in waitFor only when the
 * socket reports WouldBlock. The send and receive loops test the interruption before each attempt
 * and retry when a system call was merely interrupted by a signal. A failed connect closes the
 * socket again, whereas a failed send or receive leaves it open, so the owner decides when to call
 * close.
 */
#include "tools/lanvisa/tcpconnection.h"

using SocketApi::Error;

TcpConnection::~TcpConnection()
{
    close();
}

TcpConnection::Result TcpConnection::waitFor(Wait wait, Deadline deadline)
{
    // The second entry watches the interruption's descriptor, so raising it wakes a poll that is
    // already waiting.
    SocketApi::PollEntry entries[2];
    entries[0].handle = m_socket;
    entries[0].readable = wait == Wait::Readable;
    entries[0].writable = wait == Wait::Writable;
    entries[1].handle = m_interruption ? m_interruption->fd() : SocketApi::InvalidHandle;
    entries[1].readable = true;
    for (;;) {
        if (interrupted()) {
            return Result::Interrupted;
        }
        // The timeout is asked for again on each pass, so a wait restarted after a signal gets a
        // fresh value from the deadline.
        const int n = SocketApi::poll(entries, 2, deadline.pollTimeout());
        if (n > 0) {
            // The interruption wins when both entries are ready. Ok says only that poll reported
            // the socket; the next call on it tells whether it works.
            return entries[1].ready ? Result::Interrupted : Result::Ok;
        }
        if (n == 0) {
            return Result::Timeout;
        }
        if (SocketApi::lastError() != Error::Interrupted) {
            return Result::Error;
        }
    }
}

TcpConnection::Result TcpConnection::connect(const Address &address, std::uint16_t port,
                                             Deadline deadline)
{
    // A reconnect drops the old socket first, so the handle is not lost when m_socket is
    // overwritten.
    close();
    m_socket = SocketApi::openStream(address);
    if (m_socket == SocketApi::InvalidHandle) {
        return Result::Error;
    }
    const Error started = SocketApi::connect(m_socket, address, port);
    if (started == Error::None) {
        return Result::Ok;
    }
    if (started != Error::InProgress) {
        close();
        return started == Error::Refused ? Result::Closed : Result::Error;
    }
    Result result = waitFor(Wait::Writable, deadline);
    if (result == Result::Ok) {
        // A socket also becomes writable when connecting has failed, so the outcome has to be read
        // from the socket itself. A refusal becomes Closed, as in the immediate case above.
        const Error error = SocketApi::pendingError(m_socket);
        if (error != Error::None) {
            result = error == Error::Refused ? Result::Closed : Result::Error;
        }
    }
    if (result != Result::Ok) {
        close();
    }
    return result;
}

TcpConnection::Result TcpConnection::sendAll(const void *data, std::size_t size, Deadline deadline)
{
    if (!isOpen()) {
        return Result::Closed;
    }
    const char *p = static_cast<const char *>(data);
    while (size > 0) {
        if (interrupted()) {
            return Result::Interrupted;
        }
        // May take only part of the data: if 4 of 10 bytes go out, p moves on by 4 and 6 remain.
        // After a failure the peer may therefore hold the first part of the message.
        const std::ptrdiff_t n = SocketApi::send(m_socket, p, size);
        if (n > 0) {
            p += n;
            size -= std::size_t(n);
            continue;
        }
        // A result of 0 sets no error code, so lastError would be stale here.
        const Error error = n < 0 ? SocketApi::lastError() : Error::Other;
        if (error == Error::Interrupted) {
            continue;
        }
        if (error == Error::WouldBlock) {
            const Result waited = waitFor(Wait::Writable, deadline);
            if (waited != Result::Ok) {
                return waited;
            }
            continue;
        }
        return error == Error::Reset ? Result::Closed : Result::Error;
    }
    return Result::Ok;
}

TcpConnection::Result TcpConnection::receiveSome(void *data, std::size_t size,
                                                 std::size_t &received, Deadline deadline)
{
    // Cleared first, so every result but Ok leaves a count of zero.
    received = 0;
    if (!isOpen()) {
        return Result::Closed;
    }
    for (;;) {
        // Checked before every receive, so a peer that never stops sending
        // cannot hold off an interruption.
        if (interrupted()) {
            return Result::Interrupted;
        }
        const std::ptrdiff_t n = SocketApi::recv(m_socket, data, size);
        if (n > 0) {
            received = std::size_t(n);
            return Result::Ok;
        }
        if (n == 0) {
            return Result::Closed;
        }
        const Error error = SocketApi::lastError();
        if (error == Error::Interrupted) {
            continue;
        }
        if (error != Error::WouldBlock) {
            return error == Error::Reset ? Result::Closed : Result::Error;
        }
        const Result waited = waitFor(Wait::Readable, deadline);
        if (waited != Result::Ok) {
            return waited;
        }
    }
}

TcpConnection::Result TcpConnection::discardReceived(Deadline deadline)
{
    if (!isOpen()) {
        return Result::Closed;
    }
    char scratch[16384];
    for (;;) {
        if (interrupted()) {
            return Result::Interrupted;
        }
        const std::ptrdiff_t n = SocketApi::recv(m_socket, scratch, sizeof scratch);
        if (n > 0) {
            // Tested only after a chunk was dropped: a passed deadline still gives Ok when nothing
            // is pending.
            if (deadline.hasPassed()) {
                return Result::Timeout;
            }
            continue;
        }
        if (n == 0) {
            return Result::Closed;
        }
        const Error error = SocketApi::lastError();
        if (error == Error::Interrupted) {
            continue;
        }
        if (error == Error::WouldBlock) {
            return Result::Ok;
        }
        return error == Error::Reset ? Result::Closed : Result::Error;
    }
}

void TcpConnection::close()
{
    SocketApi::close(m_socket);
    // Makes isOpen false, so later sends and receives return Closed without touching the old
    // handle.
    m_socket = SocketApi::InvalidHandle;
}
