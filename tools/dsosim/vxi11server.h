#pragma once

#include <QByteArray>
#include <QDeadlineTimer>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTimer>

#include <map>
#include <memory>

#include "tools/dsosim/answerqueue.h"
#include "tools/dsosim/memorybudget.h"
#include "tools/dsosim/simresponse.h"
#include "tools/oncrpc/rpcmessage.h"
#include "tools/oncrpc/xdrreader.h"

class RpcConnection;
class SimInstrument;

// The VXI-11 core and abort channels of one instrument. Each link has its own
// message and answer: device_write collects a message until END and runs it,
// device_read hands out at most requestSize bytes of the answer (END with the
// last), waiting up to io_timeout for an answer that is late or never comes
// (error 15), and device_abort on the abort channel ends such a wait (error
// 23). A link belongs to the connection that created it and dies with it.
// Connections per channel and links per connection are capped, the messages
// being collected share one bound on memory and the RPC records being
// received another, so no client can make the simulator grow without limit.
class Vxi11Server : public QObject
{
    Q_OBJECT

public:
    Vxi11Server(SimInstrument &instrument, QObject *parent = nullptr);

    // Ports of 0 take free ones.
    bool listen(const QHostAddress &address, quint16 corePort, quint16 abortPort, QString *error);
    quint16 corePort() const { return m_core.serverPort(); }
    quint16 abortPort() const { return m_abort.serverPort(); }

private:
    struct PendingRead
    {
        quint32 xid = 0;
        quint32 requestSize = 0;
        quint32 flags = 0;
        quint32 termChar = 0;
        QDeadlineTimer deadline;
    };

    struct Link
    {
        qint32 id = 0;
        QPointer<RpcConnection> owner;
        QByteArray message;  // collected until END
        AnswerQueue answer;
        QDeadlineTimer readyAt;  // an answer delayed by the fault becomes readable then
        qint64 delivered = 0;    // bytes of the current answer already read
        bool reading = false;
        PendingRead read;
        QTimer timer;
    };

    void handleCore(RpcConnection &connection, const oncrpc::CallHeader &call,
                    oncrpc::XdrReader &args);
    void handleAbort(RpcConnection &connection, const oncrpc::CallHeader &call,
                     oncrpc::XdrReader &args);
    void createLink(RpcConnection &connection, quint32 xid, oncrpc::XdrReader &args);
    void deviceWrite(RpcConnection &connection, quint32 xid, oncrpc::XdrReader &args);
    void deviceRead(RpcConnection &connection, quint32 xid, oncrpc::XdrReader &args);
    // Answers the link's waiting read when its answer is readable or its
    // time is up; otherwise waits for whichever comes first.
    void serveRead(Link &link);
    void finishRead(Link &link, qint32 error);
    void sendAnswer(Link &link);
    void linkCall(RpcConnection &connection, const oncrpc::CallHeader &call,
                  oncrpc::XdrReader &args);
    // Runs the message the link holds; the response tells how the instrument
    // took it.
    SimResponse runMessage(Link &link);
    // Answers calls the simulator does not support with error 8.
    static void refuse(RpcConnection &connection, const oncrpc::CallHeader &call);
    void dropOrphanedLinks();
    // Erases the link and gives back what its message held.
    void eraseLink(qint32 id);
    void discardMessage(Link &link);
    int linkCount(const RpcConnection &connection) const;

    // Bytes of the link's answer that may be read now: all of the rest, or
    // fewer when the answer stalls in the middle.
    qint64 deliverable(const Link &link) const;
    Link *findLink(qint32 id, const RpcConnection &connection);
    qint32 lockError(const Link &link) const;
    static void replyStatus(RpcConnection &connection, const oncrpc::ReplyHeader &header);

    SimInstrument &m_instrument;
    // Declared before the links and the servers: everything that holds part
    // of them goes first.
    MemoryBudget m_messageBudget;
    MemoryBudget m_recordBudget;
    std::map<qint32, std::unique_ptr<Link>> m_links;
    qint32 m_nextLinkId = 1;
    qint32 m_lockHolder = 0;  // 0: unlocked
    // Declared last: their connections go first and still find the links.
    QTcpServer m_core;
    QTcpServer m_abort;
};
