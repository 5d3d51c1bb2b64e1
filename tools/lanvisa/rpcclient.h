#pragma once

// ONC RPC client over one TCP connection: sends a call as one record and waits
// for the reply with the same transaction id. Replies of earlier calls that
// were given up on (client-side timeout) are read and dropped, so the stream
// stays usable after a timeout. Replies are bounded before they are buffered.
// A call never outlasts its deadline, not even while bytes keep arriving that
// never complete a reply. An interrupted call closes the connection. Not
// thread-safe: its owner serialises calls.

#include "tools/lanvisa/tcpconnection.h"
#include "tools/oncrpc/recordassembler.h"
#include "tools/oncrpc/rpcmessage.h"

class RpcClient
{
public:
    enum class Result { Ok, Timeout, Closed, Error, Rejected, Interrupted };

    // interruption, if any, outlives the client.
    explicit RpcClient(const Interruption *interruption = nullptr);

    TcpConnection::Result connect(const TcpConnection::Address &address, std::uint16_t port,
                                  Deadline deadline);
    void close() { m_connection.close(); }
    bool isOpen() const { return m_connection.isOpen(); }

    // Calls program/version/procedure with args (anything with encode(XdrWriter&)).
    // On Ok, results reads the reply's results; it borrows the client's buffer
    // until the next call. Rejected: the server answered with an error status.
    // A reply larger than maxReply, or undecodable, closes the connection (Error).
    template <typename Args>
    Result call(std::uint32_t program, std::uint32_t version, std::uint32_t procedure,
                const Args &args, std::size_t maxReply, Deadline deadline,
                oncrpc::XdrReader &results)
    {
        beginCall(program, version, procedure);
        args.encode(m_out);
        return finishCall(maxReply, deadline, results);
    }

private:
    void beginCall(std::uint32_t program, std::uint32_t version, std::uint32_t procedure);
    Result finishCall(std::size_t maxReply, Deadline deadline, oncrpc::XdrReader &results);
    Result receiveRecord(Deadline deadline);
    Result fromConnection(TcpConnection::Result result);

    TcpConnection m_connection;
    oncrpc::XdrWriter m_out;
    oncrpc::RecordAssembler m_in;
    std::uint32_t m_xid;
    std::size_t m_abandonedBound = 0;
};
