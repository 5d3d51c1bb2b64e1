#include "tools/lanvisa/tcpconnection.h"

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <unistd.h>

TcpConnection::~TcpConnection()
{
    close();
}

bool TcpConnection::resolve(const std::string &host, Address &address)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) {
        return false;
    }
    bool ok = false;
    for (addrinfo *ai = found; ai; ai = ai->ai_next) {
        if ((ai->ai_family == AF_INET || ai->ai_family == AF_INET6) &&
            ai->ai_addrlen <= sizeof address.storage) {
            std::memcpy(&address.storage, ai->ai_addr, ai->ai_addrlen);
            address.length = ai->ai_addrlen;
            char text[INET6_ADDRSTRLEN] = {};
            const void *raw = ai->ai_family == AF_INET
                                  ? static_cast<const void *>(
                                        &reinterpret_cast<sockaddr_in *>(ai->ai_addr)->sin_addr)
                                  : static_cast<const void *>(
                                        &reinterpret_cast<sockaddr_in6 *>(ai->ai_addr)->sin6_addr);
            ok = inet_ntop(ai->ai_family, raw, text, sizeof text) != nullptr;
            address.text = text;
            break;
        }
    }
    freeaddrinfo(found);
    return ok;
}

TcpConnection::Result TcpConnection::waitFor(short events, Deadline deadline)
{
    // A negative descriptor is ignored by poll().
    pollfd pfds[2] = {{m_fd, events, 0}, {m_interruption ? m_interruption->fd() : -1, POLLIN, 0}};
    for (;;) {
        if (interrupted()) {
            return Result::Interrupted;
        }
        const int n = ::poll(pfds, 2, deadline.pollTimeout());
        if (n > 0) {
            return pfds[1].revents ? Result::Interrupted : Result::Ok;
        }
        if (n == 0) {
            return Result::Timeout;
        }
        if (errno != EINTR) {
            return Result::Error;
        }
    }
}

TcpConnection::Result TcpConnection::connect(const Address &address, std::uint16_t port,
                                             Deadline deadline)
{
    close();
    sockaddr_storage peer = address.storage;
    if (peer.ss_family == AF_INET) {
        reinterpret_cast<sockaddr_in *>(&peer)->sin_port = htons(port);
    } else {
        reinterpret_cast<sockaddr_in6 *>(&peer)->sin6_port = htons(port);
    }
    m_fd = ::socket(peer.ss_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (m_fd < 0) {
        return Result::Error;
    }
    // Requests are small and answered at once: Nagle's delay would cost a
    // round trip per call.
    const int one = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (::connect(m_fd, reinterpret_cast<sockaddr *>(&peer), address.length) == 0) {
        return Result::Ok;
    }
    if (errno != EINPROGRESS) {
        const Result result = errno == ECONNREFUSED ? Result::Closed : Result::Error;
        close();
        return result;
    }
    Result result = waitFor(POLLOUT, deadline);
    if (result == Result::Ok) {
        int error = 0;
        socklen_t length = sizeof error;
        if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0 || error != 0) {
            result = error == ECONNREFUSED ? Result::Closed : Result::Error;
        }
    }
    if (result != Result::Ok) {
        close();
    }
    return result;
}

TcpConnection::Result TcpConnection::sendAll(const void *data, std::size_t size, Deadline deadline)
{
    if (m_fd < 0) {
        return Result::Closed;
    }
    const char *p = static_cast<const char *>(data);
    while (size > 0) {
        if (interrupted()) {
            return Result::Interrupted;
        }
        const ssize_t n = ::send(m_fd, p, size, MSG_NOSIGNAL);
        if (n > 0) {
            p += n;
            size -= std::size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            const Result waited = waitFor(POLLOUT, deadline);
            if (waited != Result::Ok) {
                return waited;
            }
            continue;
        }
        return (errno == EPIPE || errno == ECONNRESET) ? Result::Closed : Result::Error;
    }
    return Result::Ok;
}

TcpConnection::Result TcpConnection::receiveSome(void *data, std::size_t size,
                                                 std::size_t &received, Deadline deadline)
{
    received = 0;
    if (m_fd < 0) {
        return Result::Closed;
    }
    for (;;) {
        // Checked before every receive, so a peer that never stops sending
        // cannot hold off an interruption.
        if (interrupted()) {
            return Result::Interrupted;
        }
        const ssize_t n = ::recv(m_fd, data, size, 0);
        if (n > 0) {
            received = std::size_t(n);
            return Result::Ok;
        }
        if (n == 0) {
            return Result::Closed;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK) {
            return errno == ECONNRESET ? Result::Closed : Result::Error;
        }
        const Result waited = waitFor(POLLIN, deadline);
        if (waited != Result::Ok) {
            return waited;
        }
    }
}

TcpConnection::Result TcpConnection::discardReceived(Deadline deadline)
{
    if (m_fd < 0) {
        return Result::Closed;
    }
    char scratch[16384];
    for (;;) {
        if (interrupted()) {
            return Result::Interrupted;
        }
        const ssize_t n = ::recv(m_fd, scratch, sizeof scratch, 0);
        if (n > 0) {
            if (deadline.hasPassed()) {
                return Result::Timeout;
            }
            continue;
        }
        if (n == 0) {
            return Result::Closed;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno == EAGAIN || errno == EWOULDBLOCK) {
            return Result::Ok;
        }
        return errno == ECONNRESET ? Result::Closed : Result::Error;
    }
}

void TcpConnection::close()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
}
