#pragma once

// The few socket calls the library makes, the same on POSIX and Winsock: the
// only place that knows which of the two it runs on (and Interruption's
// implementation). No system header is included here, so the platform's
// macros stay out of the rest of the library. Every call starts Winsock first
// where there is one (once per process, thread-safe; never cleaned up).

#include <cstddef>
#include <cstdint>
#include <string>

namespace SocketApi {

// A socket: a descriptor on POSIX, a SOCKET on Windows.
#ifdef _WIN32
using Handle = std::uintptr_t;
#else
using Handle = int;
#endif
// -1 on POSIX, INVALID_SOCKET on Windows.
constexpr Handle InvalidHandle = Handle(-1);

// What a failed call means to its caller. Refused and Reset are the peer's
// doing (ECONNREFUSED; ECONNRESET or EPIPE and their Winsock relatives);
// Interrupted is a signal (EINTR), worth a retry.
enum class Error { None, WouldBlock, InProgress, Interrupted, Refused, Reset, Other };

// A resolved peer address with its numeric text ("127.0.0.2", "::1").
struct Address
{
    // A sockaddr_storage (128 bytes on every supported system).
    alignas(8) unsigned char storage[128] = {};
    int length = 0;
    std::string text;
};

// Starts Winsock 2.2 on first use, once per process (thread-safe), and leaves
// it running; true at once on POSIX. Every call below does it itself.
bool startup();

// Resolves a host name or numeric address (first IPv4 or IPv6 result).
bool resolve(const std::string &host, Address &address);

// A non-blocking TCP socket for the address's family, not inherited by child
// processes, with Nagle's algorithm off; InvalidHandle on failure.
Handle openStream(const Address &address);
void close(Handle handle);

// Starts connecting to address:port. None: connected at once; InProgress:
// under way, wait until the socket is writable and ask pendingError().
Error connect(Handle handle, const Address &address, std::uint16_t port);
// The outcome of a connection attempt that was under way (SO_ERROR).
Error pendingError(Handle handle);

// Bytes sent or received, or -1 with lastError() telling why; recv gives 0
// when the peer closed the connection. send never raises SIGPIPE.
std::ptrdiff_t send(Handle handle, const void *data, std::size_t size);
std::ptrdiff_t recv(Handle handle, void *data, std::size_t size);

// The error of the last failed call on this thread.
Error lastError();

struct PollEntry
{
    Handle handle = InvalidHandle;  // ignored when invalid
    bool readable = false;          // wait for bytes to read (or the end)
    bool writable = false;          // wait for room to send (or a finished connect)
    bool ready = false;             // set: anything happened, errors included
};
// poll() or WSAPoll(): the number of ready entries, 0 on timeout, -1 on an
// error (lastError()). timeoutMs -1 waits for ever.
int poll(PollEntry *entries, std::size_t count, int timeoutMs);

}  // namespace SocketApi
