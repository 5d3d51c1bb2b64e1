#pragma once

#include <QByteArray>
#include <QObject>

#include <functional>

#include "tools/oncrpc/recordassembler.h"
#include "tools/oncrpc/rpcmessage.h"
#include "tools/oncrpc/xdrreader.h"

class AnswerQueue;
class MemoryBudget;
class QTcpSocket;
class SocketFeeder;

// One TCP connection of an ONC RPC server: reassembles call records, hands
// each decoded call to the handler and sends its reply. Calls run one at a
// time: the next record is taken only after the handler replied (at once or
// later, as a waiting device_read does) and the reply has left, so a client
// that does not read stalls only itself. A record above the size bound or a
// call that does not decode closes the connection, since the stream cannot
// be trusted any more. The record being received holds memory of a budget
// shared with the other connections; a connection that would exceed it is
// closed too.
class RpcConnection : public QObject
{
    Q_OBJECT

public:
    using CallHandler = std::function<void(
        RpcConnection &connection, const oncrpc::CallHeader &call, oncrpc::XdrReader &args)>;

    // Lives as long as socket, its parent; budget outlives it.
    RpcConnection(QTcpSocket *socket, std::size_t maxRecordSize, MemoryBudget &budget,
                  CallHandler handler);
    ~RpcConnection() override;

    // Replies to the current call with the record begun in writer.
    void reply(oncrpc::XdrWriter &writer);
    // Replies with the record begun in writer followed by answerBytes bytes of
    // answer and their XDR padding. When sendOnly is below answerBytes, only
    // that many are sent and the connection is closed: a link dropped in the
    // middle of a transfer.
    void replyWithAnswer(oncrpc::XdrWriter &writer, AnswerQueue &answer, qint64 answerBytes,
                         qint64 sendOnly);
    // Closes the connection at once, the current call left without a reply:
    // a link the instrument dropped.
    void drop();
    // Closes the connection once this many calls have been answered.
    void setDropAfter(qint64 calls);

private:
    void readInput();
    void processCalls();
    void replied();
    void dropIfDue();
    void closeNow(const char *why);
    // Brings the budget in line with what the record buffer holds above the
    // part every connection keeps;
    // false when the budget has no room for it.
    bool accountBuffer();
    void send(const std::vector<std::uint8_t> &bytes);

    QTcpSocket *m_socket;
    SocketFeeder *m_feeder;
    CallHandler m_handler;
    oncrpc::RecordAssembler m_assembler;
    MemoryBudget &m_budget;
    qint64 m_accounted = 0;
    qint64 m_calls = 0;
    qint64 m_dropAfter = -1;
    bool m_awaitingReply = false;
    bool m_closing = false;
};
