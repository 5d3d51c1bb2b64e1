#pragma once

// An instrument session over VXI-11: the portmapper (GETPORT over TCP) names
// the core channel's port, create_link opens the link, device_write and
// device_read carry the messages, destroy_link ends it. A call given up on by
// the client is aborted on the abort channel so the instrument stops it too.

#include "tools/lanvisa/instrumentlink.h"
#include "tools/lanvisa/rpcclient.h"

#include <memory>
#include <string>
#include <vector>

class Vxi11Link : public InstrumentLink
{
public:
    struct Options
    {
        std::uint16_t portmapperPort = 111;
        std::uint32_t connectTimeoutMs = 5000;
        std::string device = "inst0";
        bool lockDevice = false;
        std::uint32_t lockTimeoutMs = 0;
    };

    static ViStatus open(const TcpConnection::Address &address, const Options &options,
                         std::unique_ptr<InstrumentLink> &link);

    ViStatus write(const std::uint8_t *data, std::size_t size, std::size_t &written,
                   std::uint32_t timeoutMs) override;
    ViStatus read(std::uint8_t *buffer, std::size_t size, std::size_t &received,
                  std::uint32_t timeoutMs) override;
    ViStatus clear(std::uint32_t timeoutMs) override;
    ViStatus readStb(ViUInt16 &stb, std::uint32_t timeoutMs) override;
    ViStatus lock(std::uint32_t lockTimeoutMs) override;
    ViStatus unlock() override;
    void close() override;

private:
    explicit Vxi11Link(const TcpConnection::Address &address)
        : m_address(address), m_core(&m_interruption)
    {
    }

    // Calls a core channel procedure; results borrow the client's buffer.
    // Transport failures come back as VISA statuses.
    template <typename Args>
    ViStatus coreCall(std::uint32_t procedure, const Args &args, std::size_t maxReply,
                      Deadline deadline, oncrpc::XdrReader &results);
    // A procedure whose result is a bare Device_Error.
    template <typename Args>
    ViStatus simpleCall(std::uint32_t procedure, const Args &args, Deadline deadline);
    // Decodes a result (decode(results, bounds...)) and returns the status of
    // its error field; an undecodable result ends the link.
    template <typename Result, typename... Bounds>
    ViStatus decodeResult(oncrpc::XdrReader &results, Result &result, Bounds... bounds);
    ViStatus fromRpc(RpcClient::Result result);
    void abortCall();
    // Hands out bytes of the current answer that arrived with an earlier
    // reply; true when they ended the answer.
    bool takeBuffered(std::uint8_t *buffer, std::size_t size, std::size_t &received);
    // Forgets what the instrument sent of an answer but no read took: a new
    // message or a device clear drops the unread answer on the instrument too.
    void dropBuffered();

    TcpConnection::Address m_address;
    RpcClient m_core;
    std::int32_t m_lid = 0;
    std::uint16_t m_abortPort = 0;
    std::uint32_t m_maxRecvSize = 0;
    // Bytes of the current answer that came with a reply larger than the read
    // that asked for it, from m_bufferedHead on; m_bufferedEnd: END came
    // with the last of them.
    std::vector<std::uint8_t> m_buffered;
    std::size_t m_bufferedHead = 0;
    bool m_bufferedEnd = false;
};
