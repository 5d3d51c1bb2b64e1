#pragma once

#include <QHostAddress>
#include <QObject>
#include <QTcpServer>
#include <QUdpSocket>
#include <QVector>

#include "tools/dsosim/memorybudget.h"
#include "tools/oncrpc/rpcmessage.h"
#include "tools/oncrpc/xdrreader.h"

// The instrument's portmapper (version 2) on TCP and UDP. GETPORT tells the
// ports of the registered programs (0 for others); callers of rpcbind
// versions 3 and 4 get PROG_MISMATCH (2..2) so that libtirpc clients fall
// back to version 2. Where the instrument's network has a broadcast address
// a second UDP socket, bound to it, receives the LAN discovery broadcast; the
// answer leaves from the instrument's own address so that the discoverer
// learns who answered.
class PortmapperServer : public QObject
{
    Q_OBJECT

public:
    struct Registration
    {
        quint32 program;
        quint32 version;
        quint32 protocol;
        quint16 port;
    };

    explicit PortmapperServer(QObject *parent = nullptr);

    // Registers the portmapper itself and the given programs, and listens on
    // TCP and UDP.
    bool listen(const QHostAddress &address, quint16 port, const QVector<Registration> &programs,
                QString *error);
    // The broadcast address whose datagrams are received; null when none.
    QHostAddress broadcastAddress() const { return m_broadcastAddress; }

private:
    // Writes the whole reply (header and results) after what writer holds.
    void handleCall(const oncrpc::CallHeader &call, oncrpc::XdrReader &args,
                    oncrpc::XdrWriter &writer) const;
    void readDatagrams(QUdpSocket &socket);
    static QHostAddress broadcastFor(const QHostAddress &address);

    QVector<Registration> m_registrations;
    QHostAddress m_broadcastAddress;
    // Before m_tcp: the connections that hold part of it go first.
    MemoryBudget m_budget;
    QTcpServer m_tcp;
    QUdpSocket m_udp;
    QUdpSocket m_broadcast;
};
