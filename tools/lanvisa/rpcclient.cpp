#include "tools/lanvisa/rpcclient.h"

#include <algorithm>
#include <random>

namespace {

// Room for the reply header (with a verifier of up to 400 bytes) around results.
constexpr std::size_t ReplyOverhead = 512;
// Stale replies skipped per call before the stream is declared out of step.
constexpr int MaxStaleReplies = 16;

}  // namespace

RpcClient::RpcClient(const Interruption *interruption)
    : m_connection(interruption), m_in(ReplyOverhead), m_xid(std::random_device{}())
{
}

TcpConnection::Result RpcClient::connect(const TcpConnection::Address &address, std::uint16_t port,
                                         Deadline deadline)
{
    m_in.reset();
    return m_connection.connect(address, port, deadline);
}

void RpcClient::beginCall(std::uint32_t program, std::uint32_t version, std::uint32_t procedure)
{
    oncrpc::CallHeader header;
    header.xid = ++m_xid;
    header.program = program;
    header.version = version;
    header.procedure = procedure;
    m_out.clear();
    m_out.beginRecord();
    header.encode(m_out);
}

RpcClient::Result RpcClient::fromConnection(TcpConnection::Result result)
{
    switch (result) {
        case TcpConnection::Result::Ok:
            return Result::Ok;
        case TcpConnection::Result::Timeout:
            return Result::Timeout;
        case TcpConnection::Result::Closed:
            m_connection.close();
            return Result::Closed;
        case TcpConnection::Result::Interrupted:
            // The stream is out of step with half a call or reply on the wire.
            m_connection.close();
            return Result::Interrupted;
        case TcpConnection::Result::Error:
            break;
    }
    m_connection.close();
    return Result::Error;
}

RpcClient::Result RpcClient::receiveRecord(Deadline deadline)
{
    // A record half-received before an earlier timeout is completed, not
    // restarted; a complete one belongs to the previous call and is dropped.
    if (m_in.hasRecord()) {
        m_in.reset();
    }
    while (!m_in.hasRecord()) {
        const oncrpc::RecordAssembler::Window window = m_in.window();
        if (window.size == 0) {
            m_connection.close();
            return Result::Error;
        }
        std::size_t received = 0;
        const Result result =
            fromConnection(m_connection.receiveSome(window.data, window.size, received, deadline));
        if (result != Result::Ok) {
            return result;
        }
        m_in.commit(received);
        // A peer may send for ever without completing a record (empty
        // fragments, say): the deadline counts also while bytes arrive.
        if (!m_in.hasRecord() && deadline.hasPassed()) {
            return Result::Timeout;
        }
    }
    return Result::Ok;
}

RpcClient::Result RpcClient::finishCall(std::size_t maxReply, Deadline deadline,
                                        oncrpc::XdrReader &results)
{
    m_out.endRecord();
    const Result sent =
        fromConnection(m_connection.sendAll(m_out.data().data(), m_out.size(), deadline));
    if (sent != Result::Ok) {
        // Half a record on the wire cannot be taken back.
        m_connection.close();
        return sent;
    }
    // A stale reply may be as large as the largest call given up on.
    m_in.setMaxRecordSize(std::max(maxReply, m_abandonedBound) + ReplyOverhead);
    for (int stale = 0; stale <= MaxStaleReplies; ++stale) {
        const Result received = receiveRecord(deadline);
        if (received == Result::Timeout) {
            m_abandonedBound = std::max(maxReply, m_abandonedBound);
        }
        if (received != Result::Ok) {
            return received;
        }
        oncrpc::XdrReader reader(m_in.record());
        oncrpc::ReplyHeader reply;
        const bool decoded = reply.decode(reader);
        if (!decoded) {
            m_connection.close();
            return Result::Error;
        }
        if (reply.xid != m_xid) {
            continue;
        }
        // The record stays in m_in until the next call, so results may borrow it.
        const oncrpc::ByteView record = m_in.record();
        const oncrpc::ByteView rest = {record.data + (record.size - reader.remaining()),
                                       reader.remaining()};
        if (!reply.succeeded()) {
            return Result::Rejected;
        }
        results = oncrpc::XdrReader(rest);
        return Result::Ok;
    }
    m_connection.close();
    return Result::Error;
}
