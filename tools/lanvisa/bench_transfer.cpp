// Transfer benchmark: reads one large IEEE 488.2 block ("TEST:BLOCK? n") from a
// simulated instrument and prints the rate. Not a test; scripts/bench-transfer.sh
// runs it against dsosim.
//
//   bench_transfer visa <resource> <bytes> [chunk] [repeats]
//       through the VISA library found as libvisa.so (LD_LIBRARY_PATH), the
//       way the product reads: viWrite, then viRead in chunks until VI_SUCCESS
//   bench_transfer tcp <address> <port> <bytes> [repeats]
//       over a plain TCP socket to the instrument's raw port, as the baseline
//
// Prints "<MB/s>" (10^6 bytes per second, best of the repeats) on stdout after
// checking every byte; exits non-zero on any failure.

#include "visa/visatypes.h"

#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// Whole answer: "#<n><len>" header, the data (byte i = i % 256) and a line feed.
bool answerIsIntact(const std::vector<unsigned char> &answer, std::size_t used, std::size_t bytes)
{
    const std::string length = std::to_string(bytes);
    const std::string header = "#" + std::to_string(length.size()) + length;
    if (used != header.size() + bytes + 1 ||
        std::memcmp(answer.data(), header.data(), header.size()) != 0 || answer[used - 1] != '\n') {
        return false;
    }
    const unsigned char *data = answer.data() + header.size();
    for (std::size_t i = 0; i < bytes; ++i) {
        if (data[i] != static_cast<unsigned char>(i)) {
            return false;
        }
    }
    return true;
}

template <typename Fn>
bool resolve(void *library, const char *name, Fn &fn)
{
    fn = reinterpret_cast<Fn>(dlsym(library, name));
    if (!fn) {
        std::fprintf(stderr, "missing %s\n", name);
    }
    return fn != nullptr;
}

int benchVisa(const std::string &resource, std::size_t bytes, std::size_t chunk, int repeats)
{
    void *library = dlopen("libvisa.so", RTLD_NOW);
    if (!library) {
        std::fprintf(stderr, "%s\n", dlerror());
        return 1;
    }
    ViOpenDefaultRMFn openDefaultRM;
    ViOpenFn open;
    ViCloseFn close;
    ViWriteFn write;
    ViReadFn read;
    ViSetAttributeFn setAttribute;
    if (!resolve(library, "viOpenDefaultRM", openDefaultRM) || !resolve(library, "viOpen", open) ||
        !resolve(library, "viClose", close) || !resolve(library, "viWrite", write) ||
        !resolve(library, "viRead", read) || !resolve(library, "viSetAttribute", setAttribute)) {
        return 1;
    }
    ViSession rm = 0;
    ViSession vi = 0;
    if (openDefaultRM(&rm) < VI_SUCCESS || open(rm, resource.c_str(), 0, 0, &vi) < VI_SUCCESS) {
        std::fprintf(stderr, "cannot open %s\n", resource.c_str());
        return 1;
    }
    setAttribute(vi, VI_ATTR_TMO_VALUE, 20000);
    // A raw socket needs the line feed that ends a command; VXI-11 has END.
    const bool socket = resource.find("SOCKET") != std::string::npos ||
                        resource.find("socket") != std::string::npos;
    const std::string command = "TEST:BLOCK? " + std::to_string(bytes) + (socket ? "\n" : "");
    std::vector<unsigned char> answer(bytes + 64 + chunk);
    double best = 0;
    for (int r = 0; r < repeats; ++r) {
        const auto start = Clock::now();
        if (write(vi, reinterpret_cast<ViConstBuf>(command.data()), ViUInt32(command.size()),
                  nullptr) < VI_SUCCESS) {
            std::fprintf(stderr, "viWrite failed\n");
            return 1;
        }
        std::size_t used = 0;
        ViStatus status = VI_SUCCESS_MAX_CNT;
        while (status == VI_SUCCESS_MAX_CNT && used + chunk <= answer.size()) {
            ViUInt32 got = 0;
            status = read(vi, answer.data() + used, ViUInt32(chunk), &got);
            used += got;
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (status != VI_SUCCESS || !answerIsIntact(answer, used, bytes)) {
            std::fprintf(stderr, "bad answer: status 0x%08X, %zu bytes\n", unsigned(status), used);
            return 1;
        }
        best = std::max(best, double(bytes) / seconds / 1e6);
    }
    close(vi);
    close(rm);
    std::printf("%.1f\n", best);
    return 0;
}

int benchTcp(const std::string &address, int port, std::size_t bytes, int repeats)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(std::uint16_t(port));
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    if (fd < 0 || inet_pton(AF_INET, address.c_str(), &peer.sin_addr) != 1 ||
        ::connect(fd, reinterpret_cast<sockaddr *>(&peer), sizeof peer) != 0) {
        std::fprintf(stderr, "cannot connect to %s:%d\n", address.c_str(), port);
        return 1;
    }
    const std::string length = std::to_string(bytes);
    const std::size_t total = 2 + length.size() + bytes + 1;
    const std::string command = "TEST:BLOCK? " + length + "\n";
    std::vector<unsigned char> answer(total);
    double best = 0;
    for (int r = 0; r < repeats; ++r) {
        const auto start = Clock::now();
        if (::send(fd, command.data(), command.size(), MSG_NOSIGNAL) != ssize_t(command.size())) {
            return 1;
        }
        std::size_t used = 0;
        while (used < total) {
            const ssize_t n = ::recv(fd, answer.data() + used, total - used, 0);
            if (n <= 0) {
                std::fprintf(stderr, "connection ended after %zu bytes\n", used);
                return 1;
            }
            used += std::size_t(n);
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        if (!answerIsIntact(answer, used, bytes)) {
            std::fprintf(stderr, "bad answer\n");
            return 1;
        }
        best = std::max(best, double(bytes) / seconds / 1e6);
    }
    ::close(fd);
    std::printf("%.1f\n", best);
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "visa" && argc >= 4) {
        return benchVisa(argv[2], std::strtoull(argv[3], nullptr, 10),
                         argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 51200,
                         argc > 5 ? std::atoi(argv[5]) : 3);
    }
    if (mode == "tcp" && argc >= 5) {
        return benchTcp(argv[2], std::atoi(argv[3]), std::strtoull(argv[4], nullptr, 10),
                        argc > 5 ? std::atoi(argv[5]) : 3);
    }
    std::fprintf(stderr,
                 "usage: bench_transfer visa <resource> <bytes> [chunk] [repeats]\n"
                 "       bench_transfer tcp <address> <port> <bytes> [repeats]\n");
    return 2;
}
