#include "tools/lanvisa/vxi11link.h"

#include "tools/oncrpc/portmapper.h"
#include "tools/oncrpc/vxi11.h"

#include <algorithm>
#include <atomic>
#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

using namespace oncrpc;

namespace {

// The instrument answers an io_timeout itself; the client waits this much
// longer before it gives up on the reply. With AbortTimeout it is the most a
// call may last beyond its timeout (documented in README.md).
constexpr std::chrono::milliseconds ReplyGrace(300);
// Bound of the device_abort exchange after a call was given up on; the reply
// is only a courtesy, the late reply of the call is dropped anyway.
constexpr std::chrono::milliseconds AbortTimeout(200);
// Bound of short replies (everything but device_read).
constexpr std::size_t SmallReply = 256;
// Bound of the unlock and destroy_link exchanges.
constexpr std::chrono::milliseconds CleanupTimeout(1000);
// A maxRecvSize outside this range is taken as its nearest end.
constexpr std::uint32_t MinRecvSize = 1;
constexpr std::uint32_t MaxRecvSize = 16u << 20;
// A read asks the instrument for at least this much and keeps what the caller
// did not take for the next reads: a large block then costs a round trip per
// MiB instead of one per caller's buffer.
constexpr std::size_t ReadAhead = 1u << 20;

// Device_ErrorCode → VISA status.
struct ErrorMapping
{
    std::int32_t error;
    ViStatus status;
};
constexpr ErrorMapping errorTable[] = {
    {vxi11::NoError, VI_SUCCESS},
    {vxi11::DeviceNotAccessible, VI_ERROR_RSRC_NFOUND},
    {vxi11::InvalidAddress, VI_ERROR_RSRC_NFOUND},
    {vxi11::OperationNotSupported, VI_ERROR_NSUP_OPER},
    {vxi11::OutOfResources, VI_ERROR_ALLOC},
    {vxi11::DeviceLockedByAnotherLink, VI_ERROR_RSRC_LOCKED},
    {vxi11::NoLockHeldByThisLink, VI_ERROR_SESN_NLOCKED},
    {vxi11::IoTimeout, VI_ERROR_TMO},
};

ViStatus fromDeviceError(std::int32_t error)
{
    for (const ErrorMapping &m : errorTable) {
        if (m.error == error) {
            return m.status;
        }
    }
    return VI_ERROR_IO;
}

std::int32_t nextClientId()
{
#ifdef _WIN32
    const int pid = ::_getpid();
#else
    const int pid = ::getpid();
#endif
    static std::atomic<std::int32_t> counter{0};
    return std::int32_t(pid & 0xFFFF) << 12 | (++counter & 0xFFF);
}

}  // namespace

ViStatus Vxi11Link::fromRpc(RpcClient::Result result)
{
    switch (result) {
        case RpcClient::Result::Ok:
            return VI_SUCCESS;
        case RpcClient::Result::Timeout:
            return VI_ERROR_TMO;
        case RpcClient::Result::Closed:
            return VI_ERROR_CONN_LOST;
        case RpcClient::Result::Interrupted:
            return VI_ERROR_INV_OBJECT;
        case RpcClient::Result::Error:
        case RpcClient::Result::Rejected:
            break;
    }
    return VI_ERROR_IO;
}

template <typename Args>
ViStatus Vxi11Link::coreCall(std::uint32_t procedure, const Args &args, std::size_t maxReply,
                             Deadline deadline, XdrReader &results)
{
    if (!m_core.isOpen()) {
        return VI_ERROR_CONN_LOST;
    }
    const RpcClient::Result result = m_core.call(vxi11::CoreProgram, vxi11::CoreVersion, procedure,
                                                 args, maxReply, deadline, results);
    if (result == RpcClient::Result::Timeout) {
        abortCall();
    }
    return fromRpc(result);
}

template <typename Result, typename... Bounds>
ViStatus Vxi11Link::decodeResult(XdrReader &results, Result &result, Bounds... bounds)
{
    // The error field holds something only once the result is decoded.
    if (!result.decode(results, bounds...)) {
        m_core.close();
        return VI_ERROR_IO;
    }
    return fromDeviceError(result.error);
}

template <typename Args>
ViStatus Vxi11Link::simpleCall(std::uint32_t procedure, const Args &args, Deadline deadline)
{
    vxi11::DeviceError resp;
    XdrReader results(nullptr, 0);
    const ViStatus status = coreCall(procedure, args, SmallReply, deadline, results);
    return status == VI_SUCCESS ? decodeResult(results, resp) : status;
}

ViStatus Vxi11Link::open(const TcpConnection::Address &address, const Options &options,
                         std::unique_ptr<InstrumentLink> &link)
{
    const Deadline deadline = Deadline::afterVisaTimeout(options.connectTimeoutMs);
    const auto fromConnect = [](TcpConnection::Result r) {
        return r == TcpConnection::Result::Timeout ? VI_ERROR_TMO : VI_ERROR_RSRC_NFOUND;
    };

    std::uint16_t corePort = 0;
    {
        RpcClient portmapper;
        const TcpConnection::Result connected =
            portmapper.connect(address, options.portmapperPort, deadline);
        if (connected != TcpConnection::Result::Ok) {
            return fromConnect(connected);
        }
        pmap::Mapping mapping;
        mapping.program = vxi11::CoreProgram;
        mapping.version = vxi11::CoreVersion;
        mapping.protocol = pmap::ProtoTcp;
        XdrReader results(nullptr, 0);
        pmap::GetPortResult port;
        const RpcClient::Result called =
            portmapper.call(pmap::Program, pmap::Version, pmap::ProcGetPort, mapping, SmallReply,
                            deadline, results);
        if (called == RpcClient::Result::Timeout) {
            return VI_ERROR_TMO;
        }
        if (called != RpcClient::Result::Ok || !port.decode(results) || port.port == 0) {
            return VI_ERROR_RSRC_NFOUND;
        }
        corePort = std::uint16_t(port.port);
    }

    std::unique_ptr<Vxi11Link> self(new Vxi11Link(address));
    const TcpConnection::Result connected = self->m_core.connect(address, corePort, deadline);
    if (connected != TcpConnection::Result::Ok) {
        return fromConnect(connected);
    }
    vxi11::CreateLinkParms parms;
    parms.clientId = nextClientId();
    parms.lockDevice = options.lockDevice;
    parms.lockTimeout = options.lockTimeoutMs;
    parms.device = options.device;
    // With a lock requested the instrument may wait up to the lock timeout.
    const Deadline linkDeadline =
        options.lockDevice ? Deadline::afterVisaTimeout(options.lockTimeoutMs, ReplyGrace)
                           : deadline;
    vxi11::CreateLinkResp resp;
    XdrReader results(nullptr, 0);
    ViStatus status =
        self->coreCall(vxi11::ProcCreateLink, parms, SmallReply, linkDeadline, results);
    if (status == VI_SUCCESS) {
        status = self->decodeResult(results, resp);
    }
    if (status < VI_SUCCESS) {
        return status;
    }
    self->m_lid = resp.lid;
    self->m_abortPort = std::uint16_t(resp.abortPort);
    self->m_maxRecvSize = std::clamp(resp.maxRecvSize, MinRecvSize, MaxRecvSize);
    link = std::move(self);
    return VI_SUCCESS;
}

ViStatus Vxi11Link::write(const std::uint8_t *data, std::size_t size, std::size_t &written,
                          std::uint32_t timeoutMs)
{
    written = 0;
    dropBuffered();
    const Deadline io = Deadline::afterVisaTimeout(timeoutMs);
    const Deadline reply = Deadline::afterVisaTimeout(timeoutMs, ReplyGrace);
    // An empty write still sends one block carrying END.
    do {
        const std::size_t block = std::min<std::size_t>(size - written, m_maxRecvSize);
        vxi11::DeviceWriteParms parms;
        parms.lid = m_lid;
        parms.ioTimeout = io.remainingMs();
        parms.flags = written + block == size ? vxi11::FlagEnd : 0;
        parms.data = {data + written, block};
        vxi11::DeviceWriteResp resp;
        XdrReader results(nullptr, 0);
        ViStatus status = coreCall(vxi11::ProcDeviceWrite, parms, SmallReply, reply, results);
        if (status == VI_SUCCESS) {
            status = decodeResult(results, resp);
        }
        if (status < VI_SUCCESS) {
            return status;
        }
        // The instrument may take less than a block, never more, and must make progress.
        if (resp.size > block || (resp.size == 0 && block > 0)) {
            return VI_ERROR_IO;
        }
        written += resp.size;
    } while (written < size);
    return VI_SUCCESS;
}

ViStatus Vxi11Link::read(std::uint8_t *buffer, std::size_t size, std::size_t &received,
                         std::uint32_t timeoutMs)
{
    received = 0;
    if (takeBuffered(buffer, size, received)) {
        return VI_SUCCESS;
    }
    const Deadline io = Deadline::afterVisaTimeout(timeoutMs);
    const Deadline reply = Deadline::afterVisaTimeout(timeoutMs, ReplyGrace);
    // The instrument may answer in several pieces without END; ask again
    // for the rest until END, a full buffer or the timeout.
    while (received < size) {
        const std::size_t room = size - received;
        const std::size_t wanted = std::min<std::size_t>(std::max(room, ReadAhead), 0x7FFFFFFF);
        vxi11::DeviceReadParms parms;
        parms.lid = m_lid;
        parms.requestSize = std::uint32_t(wanted);
        parms.ioTimeout = io.remainingMs();
        vxi11::DeviceReadResp resp;
        XdrReader results(nullptr, 0);
        ViStatus status = coreCall(vxi11::ProcDeviceRead, parms, wanted, reply, results);
        if (status == VI_SUCCESS) {
            // More data than asked for is a protocol violation, not a bigger answer.
            status = decodeResult(results, resp, std::uint32_t(wanted));
        }
        if (status < VI_SUCCESS) {
            return status;
        }
        const bool end = resp.reason & vxi11::ReasonEnd;
        const std::size_t taken = std::min(resp.data.size, room);
        std::copy(resp.data.data, resp.data.data + taken, buffer + received);
        received += taken;
        if (taken < resp.data.size) {
            // END belongs to the last byte, which stays for a later read.
            m_buffered.assign(resp.data.data + taken, resp.data.data + resp.data.size);
            m_bufferedHead = 0;
            m_bufferedEnd = end;
            return VI_SUCCESS_MAX_CNT;
        }
        if (end) {
            return VI_SUCCESS;
        }
        // An instrument that hands out pieces without END for ever must not
        // hold the read beyond its timeout.
        if (io.hasPassed()) {
            return VI_ERROR_TMO;
        }
    }
    return VI_SUCCESS_MAX_CNT;
}

bool Vxi11Link::takeBuffered(std::uint8_t *buffer, std::size_t size, std::size_t &received)
{
    const std::size_t n = std::min(m_buffered.size() - m_bufferedHead, size);
    if (n == 0) {
        return false;
    }
    std::copy_n(m_buffered.data() + m_bufferedHead, n, buffer);
    m_bufferedHead += n;
    received = n;
    if (m_bufferedHead < m_buffered.size()) {
        return false;
    }
    const bool end = m_bufferedEnd;
    dropBuffered();
    return end;
}

void Vxi11Link::dropBuffered()
{
    m_buffered.clear();
    m_bufferedHead = 0;
    m_bufferedEnd = false;
}

ViStatus Vxi11Link::clear(std::uint32_t timeoutMs)
{
    dropBuffered();
    vxi11::DeviceGenericParms parms;
    parms.lid = m_lid;
    parms.ioTimeout = timeoutMs;
    return simpleCall(vxi11::ProcDeviceClear, parms,
                      Deadline::afterVisaTimeout(timeoutMs, ReplyGrace));
}

ViStatus Vxi11Link::readStb(ViUInt16 &stb, std::uint32_t timeoutMs)
{
    vxi11::DeviceGenericParms parms;
    parms.lid = m_lid;
    parms.ioTimeout = timeoutMs;
    vxi11::DeviceReadStbResp resp;
    XdrReader results(nullptr, 0);
    ViStatus status = coreCall(vxi11::ProcDeviceReadStb, parms, SmallReply,
                               Deadline::afterVisaTimeout(timeoutMs, ReplyGrace), results);
    if (status == VI_SUCCESS) {
        status = decodeResult(results, resp);
    }
    if (status == VI_SUCCESS) {
        stb = ViUInt16(resp.stb);
    }
    return status;
}

ViStatus Vxi11Link::lock(std::uint32_t lockTimeoutMs)
{
    vxi11::DeviceLockParms parms;
    parms.lid = m_lid;
    parms.flags = lockTimeoutMs > 0 ? vxi11::FlagWaitLock : 0;
    parms.lockTimeout = lockTimeoutMs;
    return simpleCall(vxi11::ProcDeviceLock, parms,
                      Deadline::afterVisaTimeout(lockTimeoutMs, ReplyGrace));
}

ViStatus Vxi11Link::unlock()
{
    vxi11::DeviceLink parms;
    parms.lid = m_lid;
    return simpleCall(vxi11::ProcDeviceUnlock, parms, Deadline::in(CleanupTimeout));
}

void Vxi11Link::abortCall()
{
    if (m_abortPort == 0) {
        return;
    }
    const Deadline deadline = Deadline::in(AbortTimeout);
    RpcClient abortChannel(&m_interruption);
    if (abortChannel.connect(m_address, m_abortPort, deadline) != TcpConnection::Result::Ok) {
        return;
    }
    vxi11::DeviceLink parms;
    parms.lid = m_lid;
    XdrReader ignored(nullptr, 0);
    abortChannel.call(vxi11::AbortProgram, vxi11::AbortVersion, vxi11::ProcDeviceAbort, parms,
                      SmallReply, deadline, ignored);
}

void Vxi11Link::close()
{
    if (m_core.isOpen()) {
        vxi11::DeviceLink parms;
        parms.lid = m_lid;
        simpleCall(vxi11::ProcDestroyLink, parms, Deadline::in(CleanupTimeout));
    }
    m_core.close();
}
