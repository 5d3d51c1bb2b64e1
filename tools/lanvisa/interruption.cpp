#include "tools/lanvisa/interruption.h"

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <fcntl.h>
#include <initializer_list>
#include <unistd.h>
#endif

#ifdef _WIN32

namespace {

// A UDP socket on 127.0.0.1 connected to itself: a datagram it sends to itself
// makes it readable.
SocketApi::Handle selfConnectedSocket()
{
    if (!SocketApi::startup()) {
        return SocketApi::InvalidHandle;
    }
    const SOCKET s = WSASocketW(AF_INET, SOCK_DGRAM, IPPROTO_UDP, nullptr, 0,
                                WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    if (s == INVALID_SOCKET) {
        return SocketApi::InvalidHandle;
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    int length = sizeof address;
    u_long nonBlocking = 1;
    if (::bind(s, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::getsockname(s, reinterpret_cast<sockaddr *>(&address), &length) != 0 ||
        ::connect(s, reinterpret_cast<sockaddr *>(&address), sizeof address) != 0 ||
        ::ioctlsocket(s, FIONBIO, &nonBlocking) != 0) {
        ::closesocket(s);
        return SocketApi::InvalidHandle;
    }
    return s;
}

}  // namespace

Interruption::Interruption()
{
    m_readEnd = m_writeEnd = selfConnectedSocket();
}

Interruption::~Interruption()
{
    SocketApi::close(m_readEnd);
}

void Interruption::raise()
{
    if (m_raised.exchange(true) || m_writeEnd == SocketApi::InvalidHandle) {
        return;
    }
    // One datagram keeps the socket readable for good; it is never read.
    const char byte = 1;
    ::send(m_writeEnd, &byte, 1, 0);
}

#else

Interruption::Interruption()
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC | O_NONBLOCK) == 0) {
        m_readEnd = ends[0];
        m_writeEnd = ends[1];
    }
}

Interruption::~Interruption()
{
    for (const int fd : {m_readEnd, m_writeEnd}) {
        if (fd >= 0) {
            ::close(fd);
        }
    }
}

void Interruption::raise()
{
    if (m_raised.exchange(true) || m_writeEnd < 0) {
        return;
    }
    // One byte keeps the read end readable for good; it is never read.
    const char byte = 1;
    [[maybe_unused]] const ssize_t written = ::write(m_writeEnd, &byte, 1);
}

#endif
