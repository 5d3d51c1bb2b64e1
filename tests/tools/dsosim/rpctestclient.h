#pragma once

#include <QByteArray>
#include <QHostAddress>
#include <QTcpSocket>

#include <functional>

#include "tools/oncrpc/rpcmessage.h"
#include "tools/oncrpc/xdrwriter.h"

// A blocking ONC RPC client over TCP for tests: sends calls with record
// marking and waits (bounded) for reply records. Calls and replies can be
// taken apart to keep one call waiting while another connection works.
class RpcTestClient
{
public:
    using Arguments = std::function<void(oncrpc::XdrWriter &writer)>;

    bool connectTo(const QHostAddress &address, quint16 port);
    void sendCall(quint32 program, quint32 version, quint32 procedure, const Arguments &arguments);
    // The next reply record; false when none arrives within timeoutMs or the
    // connection closes first.
    bool receiveReply(QByteArray *record, int timeoutMs = 10000);
    // sendCall + receiveReply + an accepted SUCCESS header: record then holds
    // the results only.
    bool call(quint32 program, quint32 version, quint32 procedure, const Arguments &arguments,
              QByteArray *results, int timeoutMs = 10000);
    // True when the server closes the connection within timeoutMs.
    bool waitForClosed(int timeoutMs = 10000);

    // One UDP call and its reply datagram, from an ephemeral port.
    static bool callUdp(const QHostAddress &address, quint16 port, const QByteArray &call,
                        QByteArray *reply);
    // The bytes of one call message (no record marking).
    static QByteArray callMessage(quint32 xid, quint32 program, quint32 version, quint32 procedure,
                                  const Arguments &arguments);

private:
    QTcpSocket m_socket;
    QByteArray m_input;
    quint32 m_xid = 0x10000;
};
