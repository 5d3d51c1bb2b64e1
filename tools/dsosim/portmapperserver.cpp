/*
 * Answers portmapper calls over TCP and UDP from a table of registrations that listen() fills. The
 * two transports differ only in how a call arrives and its reply leaves: RpcConnection hands over
 * calls from TCP, readDatagrams() decodes those from either UDP socket, and both pass them to
 * handleCall(), which writes the reply into the caller's XdrWriter. handleCall() does not change
 * the table, so answers depend only on the call and the last listen().
 */
#include "portmapperserver.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QTcpSocket>

#include "tools/dsosim/rpcconnection.h"
#include "tools/oncrpc/portmapper.h"
#include "tools/oncrpc/xdrwriter.h"

using namespace oncrpc;

namespace {

// Portmapper calls are small; anything larger is not one.
constexpr std::size_t MaxCallSize = 1024;
// What the calls being received on all connections may hold together.
constexpr qint64 MaxUnfinishedBytes = 16 * 1024 * 1024;

}  // namespace

// Only wires up the signals; nothing arrives before listen() has opened the sockets. All TCP
// connections draw on the one m_budget.
PortmapperServer::PortmapperServer(QObject *parent) : QObject(parent), m_budget(MaxUnfinishedBytes)
{
    connect(&m_tcp, &QTcpServer::newConnection, this, [this]() {
        // One signal may stand for several waiting connections, so take them until none is left.
        while (QTcpSocket *socket = m_tcp.nextPendingConnection()) {
            connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            new RpcConnection(
                socket, MaxCallSize, m_budget,
                [this](RpcConnection &connection, const CallHeader &call, XdrReader &args) {
                    XdrWriter writer;
                    // TCP is a byte stream, so RPC replies on it need record marking.
                    // readDatagrams() leaves this out because a datagram marks its own end.
                    writer.beginRecord();
                    handleCall(call, args, writer);
                    connection.reply(writer);
                });
        }
    });
    connect(&m_udp, &QUdpSocket::readyRead, this, [this]() { readDatagrams(m_udp); });
    connect(&m_broadcast, &QUdpSocket::readyRead, this, [this]() { readDatagrams(m_broadcast); });
}

bool PortmapperServer::listen(const QHostAddress &address, quint16 port,
                              const QVector<Registration> &programs, QString *error)
{
    // Assigning replaces the table of an earlier call; the portmapper's own two entries come
    // first, then the given programs.
    m_registrations = {{pmap::Program, pmap::Version, pmap::ProtoTcp, port},
                       {pmap::Program, pmap::Version, pmap::ProtoUdp, port}};
    m_registrations += programs;
    const QString where = QStringLiteral("portmapper %1:%2").arg(address.toString()).arg(port);
    if (!m_tcp.listen(address, port)) {
        *error = QStringLiteral("%1/tcp: %2").arg(where, m_tcp.errorString());
        return false;
    }
    if (!m_udp.bind(address, port)) {
        *error = QStringLiteral("%1/udp: %2").arg(where, m_udp.errorString());
        return false;
    }
    // Null means no broadcast to receive: m_broadcast then stays unbound and listen() still
    // succeeds.
    m_broadcastAddress = broadcastFor(address);
    // Several instruments on one network each receive the broadcast.
    if (!m_broadcastAddress.isNull() &&
        !m_broadcast.bind(m_broadcastAddress, port,
                          QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
        *error = QStringLiteral("portmapper broadcast %1:%2/udp: %3")
                     .arg(m_broadcastAddress.toString())
                     .arg(port)
                     .arg(m_broadcast.errorString());
        return false;
    }
    return true;
}

void PortmapperServer::handleCall(const CallHeader &call, XdrReader &args, XdrWriter &writer) const
{
    // The checks go from the outside in: RPC version, program, program version, procedure,
    // arguments. The first that fails writes its reply and returns, so each call gets exactly one
    // reply header.
    if (call.rpcVersion != RpcVersion) {
        ReplyHeader::rpcMismatch(call.xid).encode(writer);
        return;
    }
    if (call.program != pmap::Program) {
        ReplyHeader::acceptedWith(call.xid, AcceptStat::ProgUnavail).encode(writer);
        return;
    }
    if (call.version != pmap::Version) {
        // The answer libtirpc's rpcbind 4 and 3 calls need to fall back to 2.
        ReplyHeader::progMismatch(call.xid, pmap::Version, pmap::Version).encode(writer);
        return;
    }
    switch (call.procedure) {
        case pmap::ProcNull:
            ReplyHeader::acceptedWith(call.xid).encode(writer);
            return;
        case pmap::ProcSet:
        case pmap::ProcUnset:
            // Nobody else registers programs with an instrument.
            ReplyHeader::acceptedWith(call.xid).encode(writer);
            writer.putBool(false);
            return;
        case pmap::ProcDump:
            ReplyHeader::acceptedWith(call.xid).encode(writer);
            // The list is encoded as XDR optional data: true before each mapping, false after the
            // last. With one program registered that is three mappings, each after a true, then a
            // false.
            for (const Registration &registration : m_registrations) {
                writer.putBool(true);
                pmap::Mapping{registration.program, registration.version, registration.protocol,
                              registration.port}
                    .encode(writer);
            }
            writer.putBool(false);
            return;
        // The one case that goes on below the switch; the others have returned.
        case pmap::ProcGetPort:
            break;
        default:
            ReplyHeader::acceptedWith(call.xid, AcceptStat::ProcUnavail).encode(writer);
            return;
    }
    pmap::Mapping mapping;
    if (!mapping.decode(args)) {
        ReplyHeader::acceptedWith(call.xid, AcceptStat::GarbageArgs).encode(writer);
        return;
    }
    pmap::GetPortResult result;
    // The port in the caller's mapping is not compared. There is no break, so of several equal
    // registrations the last one gives the port.
    for (const Registration &registration : m_registrations) {
        if (registration.program == mapping.program && registration.version == mapping.version &&
            registration.protocol == mapping.protocol)
            result.port = registration.port;
    }
    ReplyHeader::acceptedWith(call.xid).encode(writer);
    result.encode(writer);
}

void PortmapperServer::readDatagrams(QUdpSocket &socket)
{
    while (socket.hasPendingDatagrams()) {
        // A longer datagram is cut to MaxCallSize bytes and its rest is lost.
        const QNetworkDatagram datagram = socket.receiveDatagram(MaxCallSize);
        const QByteArray data = datagram.data();
        XdrReader args(reinterpret_cast<const std::uint8_t *>(data.constData()),
                       std::size_t(data.size()));
        CallHeader call;
        if (!call.decode(args))
            continue;  // not an RPC call: nothing to answer
        XdrWriter writer;
        handleCall(call, args, writer);
        // Always from the instrument's own address, broadcast or not.
        m_udp.writeDatagram(reinterpret_cast<const char *>(writer.data().data()),
                            qint64(writer.size()), datagram.senderAddress(),
                            quint16(datagram.senderPort()));
    }
}

QHostAddress PortmapperServer::broadcastFor(const QHostAddress &address)
{
    // Without a broadcast address listen() opens no third socket.
    if (address.isLoopback())
        return QHostAddress();
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            // Only an address assigned to a local interface can match; for others, such as the
            // wildcard address, the result is null.
            if (entry.ip() != address)
                continue;
            if (!entry.broadcast().isNull())
                return entry.broadcast();
            // An address added without "brd": the network's highest address.
            const int prefix = entry.prefixLength();
            // Prefixes 31 and 32 leave no room for a broadcast address, and a negative one would
            // make the shift below undefined.
            if (prefix < 1 || prefix > 30)
                return QHostAddress();
            // Sets all host bits: a /24 prefix gives 0xFFFFFFFF >> 24 = 0xFF, so the last byte
            // becomes 255.
            return QHostAddress(address.toIPv4Address() | (0xFFFFFFFFu >> prefix));
        }
    }
    return QHostAddress();
}
