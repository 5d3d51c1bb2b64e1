/*
 * Puts the stream-socket calls of POSIX and Winsock behind one set of functions, with the platform
 * chosen at compile time. The sockets are non-blocking: a caller resolves a host, opens a socket
 * for that address, starts the connect, waits in poll and asks pendingError, then repeats send or
 * recv, polling again when they would block. Platform error codes pass through classify, so
 * callers see the same few Error values on both systems. The only state kept here is the result of
 * starting Winsock; the rest lives in the caller's Handle and Address.
 */
#include "tools/lanvisa/socketapi.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <type_traits>
#include <vector>

#ifdef _WIN32
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <cerrno>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#endif

namespace SocketApi {

namespace {

// The header names no system type, so the size and alignment it promises are checked here, where
// sockaddr_storage is known. The casts and copies of Address::storage below rely on both.
static_assert(sizeof(Address::storage) >= sizeof(sockaddr_storage) &&
                  alignof(Address) >= alignof(sockaddr_storage),
              "Address holds a sockaddr_storage");

#ifdef _WIN32

static_assert(std::is_same<Handle, SOCKET>::value && InvalidHandle == INVALID_SOCKET,
              "Handle is Winsock's SOCKET");

Error classify(int code)
{
    switch (code) {
        case 0:
            return Error::None;
        case WSAEWOULDBLOCK:
            return Error::WouldBlock;
        case WSAEINPROGRESS:
            return Error::InProgress;
        case WSAEINTR:
            return Error::Interrupted;
        case WSAECONNREFUSED:
            return Error::Refused;
        case WSAECONNRESET:
        case WSAECONNABORTED:
        case WSAENETRESET:
        case WSAESHUTDOWN:
            return Error::Reset;
        default:
            return Error::Other;
    }
}

int lastCode()
{
    return WSAGetLastError();
}

#else

// EAGAIN and EWOULDBLOCK are the same number on Linux and may differ elsewhere. As two case labels
// they would not compile there, so they are compared before the switch.
Error classify(int code)
{
    if (code == 0) {
        return Error::None;
    }
    if (code == EAGAIN || code == EWOULDBLOCK) {
        return Error::WouldBlock;
    }
    switch (code) {
        case EINPROGRESS:
            return Error::InProgress;
        case EINTR:
            return Error::Interrupted;
        case ECONNREFUSED:
            return Error::Refused;
        case ECONNRESET:
        case EPIPE:
            return Error::Reset;
        default:
            return Error::Other;
    }
}

int lastCode()
{
    return errno;
}

#endif

}  // namespace

// The result of the first attempt is kept: if WSAStartup fails once, later calls return false
// without trying again.
bool startup()
{
#ifdef _WIN32
    // By whichever thread comes first; never cleaned up: a DLL must not call
    // WSACleanup while it is being unloaded, and the process's end frees it.
    static const bool ok = [] {
        WSADATA data;
        return WSAStartup(MAKEWORD(2, 2), &data) == 0;
    }();
    return ok;
#else
    return true;
#endif
}

// The code belongs to the calling thread and another socket call may overwrite it, so ask directly
// after the call that failed.
Error lastError()
{
    return classify(lastCode());
}

// Blocks in getaddrinfo, which takes no deadline. No service is given, so the stored address
// carries no port; connect() fills it in. The contents of address count only when the result is
// true.
bool resolve(const std::string &host, Address &address)
{
    if (!startup()) {
        return false;
    }
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    // Without a socket type, getaddrinfo may list the same address once for each type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo *found = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || !found) {
        return false;
    }
    bool ok = false;
    for (addrinfo *ai = found; ai; ai = ai->ai_next) {
        // Restricting the family to these two lets connect() treat whatever is not AF_INET as
        // IPv6. The length check keeps the copy below within storage.
        if ((ai->ai_family == AF_INET || ai->ai_family == AF_INET6) &&
            ai->ai_addrlen <= sizeof(sockaddr_storage)) {
            std::memcpy(address.storage, ai->ai_addr, ai->ai_addrlen);
            address.length = int(ai->ai_addrlen);
            // INET6_ADDRSTRLEN covers the longest IPv6 text including its terminator, so IPv4 text
            // fits as well.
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

// The caller owns the returned handle and gives it back through close().
Handle openStream(const Address &address)
{
    if (!startup()) {
        return InvalidHandle;
    }
    const int family = reinterpret_cast<const sockaddr_storage *>(address.storage)->ss_family;
#ifdef _WIN32
    const Handle handle = WSASocketW(family, SOCK_STREAM, IPPROTO_TCP, nullptr, 0,
                                     WSA_FLAG_OVERLAPPED | WSA_FLAG_NO_HANDLE_INHERIT);
    // Winsock creates sockets in blocking mode, so the switch is a second step; if it fails, the
    // socket is closed rather than handed out blocking.
    u_long nonBlocking = 1;
    if (handle != InvalidHandle && ioctlsocket(handle, FIONBIO, &nonBlocking) != 0) {
        close(handle);
        return InvalidHandle;
    }
#else
    // Setting both flags at creation leaves no moment in which another thread could fork and exec
    // a child that inherits the descriptor.
    const Handle handle = ::socket(family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
#endif
    if (handle == InvalidHandle) {
        return InvalidHandle;
    }
    // Requests are small and answered at once: Nagle's delay would cost a
    // round trip per call.
    const int one = 1;
    ::setsockopt(handle, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char *>(&one),
                 sizeof one);
    // The result of setsockopt is not looked at: a socket that keeps Nagle's delay still works,
    // only slower.
    return handle;
}

// Closing InvalidHandle does nothing, so callers need not test first. The :: inside picks the
// system's close; without it the function would call itself.
void close(Handle handle)
{
    if (handle != InvalidHandle) {
#ifdef _WIN32
        ::closesocket(handle);
#else
        ::close(handle);
#endif
    }
}

// Works on a copy, so one resolved Address can serve several ports. htons puts the port in network
// order: 5025 is 0x13A1 and goes out as the bytes 13 A1.
Error connect(Handle handle, const Address &address, std::uint16_t port)
{
    sockaddr_storage peer;
    std::memcpy(&peer, address.storage, sizeof peer);
    if (peer.ss_family == AF_INET) {
        reinterpret_cast<sockaddr_in *>(&peer)->sin_port = htons(port);
    } else {
        reinterpret_cast<sockaddr_in6 *>(&peer)->sin6_port = htons(port);
    }
    if (::connect(handle, reinterpret_cast<sockaddr *>(&peer), address.length) == 0) {
        return Error::None;
    }
    // Fetched before anything else can replace the thread's error code.
    const Error error = lastError();
#ifdef _WIN32
    // Winsock says WSAEWOULDBLOCK where POSIX says EINPROGRESS.
    if (error == Error::WouldBlock) {
        return Error::InProgress;
    }
#endif
    return error;
}

// Reading SO_ERROR also clears it, so the outcome can be fetched only once. It is 0 as well while
// the attempt is still running, which is why the caller waits for the socket to become writable
// first.
Error pendingError(Handle handle)
{
    int code = 0;
    socklen_t length = sizeof code;
    if (::getsockopt(handle, SOL_SOCKET, SO_ERROR, reinterpret_cast<char *>(&code), &length) != 0) {
        return Error::Other;
    }
    return classify(code);
}

// May take fewer bytes than offered when the send buffer is nearly full; the caller goes on from
// the returned count.
std::ptrdiff_t send(Handle handle, const void *data, std::size_t size)
{
#ifdef _WIN32
    // Windows has no SIGPIPE.
    return ::send(handle, static_cast<const char *>(data),
                  int(std::min<std::size_t>(size, INT_MAX)), 0);
#else
    // Without MSG_NOSIGNAL, sending to a peer that has gone raises SIGPIPE, which by default ends
    // the process. With it the call fails with EPIPE, which classify turns into Reset.
    return ::send(handle, data, size, MSG_NOSIGNAL);
#endif
}

std::ptrdiff_t recv(Handle handle, void *data, std::size_t size)
{
#ifdef _WIN32
    // Under Wine, recv on a non-blocking socket has been seen to wait for
    // minutes instead of failing with WSAEWOULDBLOCK, past every deadline of
    // the caller. Asked first, recv only meets a socket that has something
    // to give: data (the cheap question, while a transfer runs), or else its
    // end or an error.
    u_long waiting = 0;
    // A count of 0 can mean an idle socket, a closed one or a failed one; WSAPoll with timeout 0
    // tells these apart without waiting. Only its answer 0 means idle; otherwise recv runs and
    // reports the data, the end or the error.
    if (::ioctlsocket(handle, FIONREAD, &waiting) != 0 || waiting == 0) {
        WSAPOLLFD readable{};
        readable.fd = handle;
        readable.events = POLLIN;
        if (::WSAPoll(&readable, 1, 0) == 0) {
            ::WSASetLastError(WSAEWOULDBLOCK);
            return -1;
        }
    }
    return ::recv(handle, static_cast<char *>(data), int(std::min<std::size_t>(size, INT_MAX)), 0);
#else
    return ::recv(handle, data, size, 0);
#endif
}

// Clears ready in every entry before waiting, so after a timeout or an error no entry shows a
// result from an earlier call.
int poll(PollEntry *entries, std::size_t count, int timeoutMs)
{
#ifdef _WIN32
    // WSAPoll takes sockets only and no invalid ones: those are left out.
    // (Windows before 10 version 2004 does not report a refused non-blocking
    // connect to WSAPoll: such a connect then ends at its deadline.)
    std::vector<WSAPOLLFD> polled;
    // Maps a position in polled back to its entry: if entry 0 of three is invalid, index is {1, 2}
    // and polled[0] reports for entries[1].
    std::vector<std::size_t> index;
    for (std::size_t i = 0; i < count; ++i) {
        entries[i].ready = false;
        if (entries[i].handle != InvalidHandle) {
            WSAPOLLFD p{};
            p.fd = entries[i].handle;
            p.events =
                short((entries[i].readable ? POLLIN : 0) | (entries[i].writable ? POLLOUT : 0));
            polled.push_back(p);
            index.push_back(i);
        }
    }
    // WSAPoll rejects an empty array, so the wait is done with Sleep and reported as a timeout.
    if (polled.empty()) {
        ::Sleep(timeoutMs < 0 ? INFINITE : DWORD(timeoutMs));
        return 0;
    }
    const int n = ::WSAPoll(polled.data(), ULONG(polled.size()), timeoutMs);
    if (n > 0) {
        for (std::size_t k = 0; k < polled.size(); ++k) {
            entries[index[k]].ready = polled[k].revents != 0;
        }
    }
    return n;
#else
    // A negative descriptor is ignored by poll().
    pollfd fds[4];
    // Up to four entries use the array on the stack and cost no allocation. The vector is declared
    // outside the expression because polled may point into it until the function returns.
    std::vector<pollfd> more;
    pollfd *polled = count <= 4 ? fds : (more.resize(count), more.data());
    for (std::size_t i = 0; i < count; ++i) {
        entries[i].ready = false;
        polled[i] = {
            entries[i].handle,
            short((entries[i].readable ? POLLIN : 0) | (entries[i].writable ? POLLOUT : 0)), 0};
    }
    const int n = ::poll(polled, nfds_t(count), timeoutMs);
    if (n > 0) {
        for (std::size_t i = 0; i < count; ++i) {
            // Errors and hang-ups arrive in revents without being asked for, so a failed connect
            // also wakes the caller.
            entries[i].ready = polled[i].revents != 0;
        }
    }
    return n;
#endif
}

}  // namespace SocketApi
