// Transfer benchmark: reads one large IEEE 488.2 block ("TEST:BLOCK? n") from a
// simulated instrument and prints the rate. Not a test; scripts/bench-transfer.sh
// runs it against dsosim.
//
//   bench_transfer visa <resource> <bytes> [chunk] [repeats]
//       through the VISA library found as libvisa.so (LD_LIBRARY_PATH), the
//       way the product reads: viWrite, then viRead in chunks until VI_SUCCESS
//   bench_transfer plain <bytes> [repeats]
//       the baseline: the same answer over a plain loopback TCP socket from a
//       sender thread of its own, into a warm buffer and into fresh memory
//
// Prints the rate in MB/s (10^6 bytes per second, median of the repeats; for
// "plain" the warm and the fresh rate) on stdout after checking every byte;
// exits non-zero on any failure.

#include "visa/visatypes.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <memory>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0.0 : values[values.size() / 2];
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

// The answer as the simulator sends it: header, data, line feed.
std::vector<unsigned char> blockAnswer(std::size_t bytes)
{
    const std::string length = std::to_string(bytes);
    const std::string header = "#" + std::to_string(length.size()) + length;
    std::vector<unsigned char> answer(header.begin(), header.end());
    answer.reserve(header.size() + bytes + 1);
    for (std::size_t i = 0; i < bytes; ++i) {
        answer.push_back(static_cast<unsigned char>(i));
    }
    answer.push_back('\n');
    return answer;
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
    const std::vector<unsigned char> expected = blockAnswer(bytes);
    std::vector<unsigned char> answer(expected.size() + chunk);
    std::vector<double> rates;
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
        if (status != VI_SUCCESS || used != expected.size() ||
            std::memcmp(answer.data(), expected.data(), used) != 0) {
            std::fprintf(stderr, "bad answer: status 0x%08X, %zu bytes\n", unsigned(status), used);
            return 1;
        }
        rates.push_back(double(bytes) / seconds / 1e6);
    }
    close(vi);
    close(rm);
    std::printf("%.1f\n", median(rates));
    return 0;
}

bool sendAll(int fd, const unsigned char *data, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = ::send(fd, data, size, MSG_NOSIGNAL);
        if (n <= 0) {
            return false;
        }
        data += n;
        size -= std::size_t(n);
    }
    return true;
}

bool receiveAll(int fd, unsigned char *data, std::size_t size)
{
    std::size_t used = 0;
    while (used < size) {
        const ssize_t n = ::recv(fd, data + used, size - used, 0);
        if (n <= 0) {
            std::fprintf(stderr, "connection ended after %zu bytes\n", used);
            return false;
        }
        used += std::size_t(n);
    }
    return true;
}

// The best a reader can do on this machine: a sender thread that writes the
// answer from memory for every line it receives, and a reader that receives
// it with plain recv calls, once into one buffer used again and again (its
// pages already mapped) and once into fresh memory per run (the kernel maps
// every page while the data lands, as it does for a new answer array).
int benchPlainSocket(std::size_t bytes, int repeats)
{
    const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t localSize = sizeof local;
    if (listener < 0 || ::bind(listener, reinterpret_cast<sockaddr *>(&local), sizeof local) != 0 ||
        ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr *>(&local), &localSize) != 0) {
        std::fprintf(stderr, "cannot listen on loopback\n");
        return 1;
    }
    const std::vector<unsigned char> answer = blockAnswer(bytes);
    std::thread sender([listener, &answer] {
        const int fd = ::accept(listener, nullptr, nullptr);
        char request = 0;
        while (fd >= 0 && ::recv(fd, &request, 1, 0) == 1) {
            if (request == '\n' && !sendAll(fd, answer.data(), answer.size())) {
                break;
            }
        }
        if (fd >= 0) {
            ::close(fd);
        }
    });
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const int one = 1;
    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    bool ok = ::connect(fd, reinterpret_cast<sockaddr *>(&local), sizeof local) == 0;

    std::vector<unsigned char> warm(answer.size());
    std::vector<double> warmRates, freshRates;
    const auto receiveOnce = [&](unsigned char *into) {
        const auto start = Clock::now();
        ok = ok && sendAll(fd, reinterpret_cast<const unsigned char *>("\n"), 1) &&
             receiveAll(fd, into, answer.size());
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        ok = ok && std::memcmp(into, answer.data(), answer.size()) == 0;
        return double(bytes) / seconds / 1e6;
    };
    for (int r = 0; r < repeats && ok; ++r) {
        warmRates.push_back(receiveOnce(warm.data()));
        // Left uninitialised on purpose: no page is mapped before recv writes it.
        std::unique_ptr<unsigned char[]> fresh(new unsigned char[answer.size()]);
        freshRates.push_back(receiveOnce(fresh.get()));
    }
    ::close(fd);
    sender.join();
    ::close(listener);
    if (!ok) {
        std::fprintf(stderr, "plain socket transfer failed\n");
        return 1;
    }
    std::printf("%.1f %.1f\n", median(warmRates), median(freshRates));
    return 0;
}

}  // namespace

int main(int argc, char **argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "visa" && argc >= 4) {
        return benchVisa(argv[2], std::strtoull(argv[3], nullptr, 10),
                         argc > 4 ? std::strtoull(argv[4], nullptr, 10) : 51200,
                         argc > 5 ? std::atoi(argv[5]) : 5);
    }
    if (mode == "plain" && argc >= 3) {
        return benchPlainSocket(std::strtoull(argv[2], nullptr, 10),
                                argc > 3 ? std::atoi(argv[3]) : 5);
    }
    std::fprintf(stderr,
                 "usage: bench_transfer visa <resource> <bytes> [chunk] [repeats]\n"
                 "       bench_transfer plain <bytes> [repeats]\n");
    return 2;
}
