/*
 * Collects IPv4 addresses from two sources in m_maybeDso. startDiscovery() clears the list, sends
 * an RPC call to the broadcast address of each network and starts the window timer;
 * readPendingDatagrams() adds the senders whose answers announce a port. Meanwhile the browser,
 * started in the constructor, reports services to updateRecords(), which gives each one a resolver
 * whose address ends up in the same list. timerFinished() removes duplicates and publishes the
 * result.
 */
#include "discovery/discoverlandso.h"

#include "discovery/bonjourservicebrowser.h"
#include "discovery/bonjourserviceresolver.h"

#include <QNetworkDatagram>
#include <QNetworkInterface>
#include <QTimer>
#include <QUdpSocket>
#include <QtDebug>
#include <QtEndian>

#include <array>

namespace {

constexpr int DiscoveryWindowMs = 3000;
constexpr quint16 PortmapperPort = 111;
constexpr int PortFieldLength = 4;

// ONC RPC call of portmapper (100000) version 2, GETPORT, without
// credentials, asking for the VXI-11 core channel (395183) version 1 over
// TCP; fourteen big-endian words.
QByteArray discoveryDatagram()
{
    static constexpr std::array<quint32, 14> Words = {0x9D6494EE, 0, 2, 100000, 2, 3, 0,
                                                      0,          0, 0, 395183, 1, 6, 0};
    // Fourteen words of 4 bytes make 56; the bytes can start uninitialized because the loop writes
    // them all.
    QByteArray datagram(int(Words.size() * sizeof(quint32)), Qt::Uninitialized);
    // RPC words travel with the high byte first, whatever the PC's own order: 100000 goes out as
    // 00 01 86 A0.
    for (std::size_t i = 0; i < Words.size(); ++i)
        qToBigEndian(Words[i], datagram.data() + i * sizeof(quint32));
    return datagram;
}

// The dotted-quad text of an IPv4 address, also of one that a dual-stack
// socket reports as IPv4-mapped; empty for any other address.
QString ipv4Text(const QHostAddress &address)
{
    bool isIPv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIPv4);
    // Rebuilding the address from its 32-bit number drops the IPv4-mapped form, so one host gives
    // the same text from either kind of socket.
    return isIPv4 ? QHostAddress(ipv4).toString() : QString();
}

}  // namespace

DiscoverLanDso::DiscoverLanDso(QObject *parent, DnsSdLibrary *dnsSd)
    : QObject(parent),
      m_socket(new QUdpSocket(this)),
      m_window(new QTimer(this)),
      m_browser(new BonjourServiceBrowser(this, dnsSd)),
      m_dnsSd(dnsSd)
{
    connect(m_socket, &QUdpSocket::readyRead, this, &DiscoverLanDso::readPendingDatagrams);
    m_window->setSingleShot(true);
    connect(m_window, &QTimer::timeout, this, &DiscoverLanDso::timerFinished);
    connect(m_browser, &BonjourServiceBrowser::currentBonjourRecordsChanged, this,
            &DiscoverLanDso::updateRecords);
    connect(m_browser, &BonjourServiceBrowser::error, this, [](DNSServiceErrorType code) {
        qDebug() << "Discovery: Bonjour browsing failed with error" << code;
    });
    // Started after the connections above, because browse() can emit error() before it returns.
    m_browser->browse(QStringLiteral("_lxi._tcp"));
}

void DiscoverLanDso::startDiscovery()
{
    if (m_window->isActive())
        return;
    m_maybeDso.clear();

    const QByteArray datagram = discoveryDatagram();
    bool sent = false;
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces()) {
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            const QHostAddress broadcast = entry.broadcast();
            // IPv6 addresses, for example, have no broadcast address.
            if (broadcast.isNull())
                continue;
            qDebug() << "Discovery: interface" << interface.name() << "address"
                     << entry.ip().toString() << "broadcast" << broadcast.toString();
            if (m_socket->writeDatagram(datagram, broadcast, PortmapperPort) != datagram.size())
                qDebug() << "Discovery: sending to" << broadcast.toString()
                         << "failed:" << m_socket->errorString();
            qDebug() << "Sending discover packet to network: " << broadcast.toString();
            // Records that a broadcast address was tried, even if the send failed; a failed send
            // does not stop the loop from trying the other networks.
            sent = true;
        }
    }
    if (!sent)
        qDebug() << "Discovery: no interface with a broadcast address";

    // Opened even when nothing was sent: DNS-SD may still deliver addresses, and callers wait for
    // dsoDiscovered().
    m_window->start(DiscoveryWindowMs);
}

qint32 DiscoverLanDso::announcedPort(const QByteArray &answer)
{
    // Without this check the pointer below would start before the answer's first byte.
    if (answer.size() < PortFieldLength)
        return 0;
    // An answer ending in 00 00 03 FF gives 1023, and one ending in FF FF FF FF gives -1.
    return qFromBigEndian<qint32>(answer.constData() + answer.size() - PortFieldLength);
}

void DiscoverLanDso::readPendingDatagrams()
{
    // One readyRead() may stand for several datagrams, so the socket is drained here.
    while (m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket->receiveDatagram();
        const QByteArray data = datagram.data();
        const QString sender = ipv4Text(datagram.senderAddress());
        // Kept as a named stream so that the parts added below form one log line, written when the
        // object goes out of scope, also on continue.
        QDebug answer = qDebug();
        answer << "Discovery: answer from"
               << (sender.isEmpty() ? datagram.senderAddress().toString() : sender) << "of"
               << data.size() << "bytes";
        // Checked here as well because announcedPort() answers 0 for a short datagram, which would
        // be logged as port 0.
        if (data.size() < PortFieldLength) {
            answer << "dropped: shorter than 4 bytes";
            continue;
        }
        const qint32 port = announcedPort(data);
        if (port == 0) {
            answer << "dropped: port 0";
        } else if (port < 0) {
            answer << "dropped: negative port" << port;
        } else if (sender.isEmpty()) {
            answer << "dropped: not an IPv4 sender";
        } else {
            m_maybeDso.append(sender);
            answer << "taken: port" << port;
        }
    }
}

void DiscoverLanDso::timerFinished()
{
    // The first occurrence stays, so hosts A, B, A become A, B.
    m_maybeDso.removeDuplicates();
    emit dsoDiscovered(m_maybeDso);
}

void DiscoverLanDso::updateRecords(const QList<BonjourRecord> &list)
{
    for (const BonjourRecord &record : list) {
        // A resolve still under way reports this record's address already.
        if (!m_resolving.contains(record)) {
            // A resolver handles one service at a time, so each record gets its own.
            auto *resolver = new BonjourServiceResolver(this, m_dnsSd);
            // Entered before resolve() is called, since that can fail at once and endResolve()
            // must then find the entry to remove.
            m_resolving.insert(record, resolver);
            connect(resolver, &BonjourServiceResolver::bonjourRecordResolved, this,
                    &DiscoverLanDso::bonjourRecordResolved);
            // Connected second, so the address is taken before the resolve is ended. The record is
            // captured by value, because the loop's reference does not outlive this call.
            connect(resolver, &BonjourServiceResolver::bonjourRecordResolved, this,
                    [this, record, resolver] { endResolve(record, resolver); });
            connect(resolver, &BonjourServiceResolver::error, this, [this, record, resolver] {
                qWarning() << "resolve Error";
                endResolve(record, resolver);
            });
            resolver->resolve(record);
        }
        qDebug() << "Found potential DSO with bonjour: " << record.serviceName;
    }
}

// The entry is removed only while it belongs to this resolver. A resolver can report twice, say an
// error and then an address, and by then a newer one may hold the record.
void DiscoverLanDso::endResolve(const BonjourRecord &record, BonjourServiceResolver *resolver)
{
    // Deferred: the resolver is reporting from inside its own signal or a
    // DNS-SD callback.
    if (m_resolving.value(record) == resolver)
        m_resolving.remove(record);
    resolver->deleteLater();
}

// The port goes unused, as the list holds hosts alone.
void DiscoverLanDso::bonjourRecordResolved(const QHostInfo &hostInfo, int)
{
    for (const QHostAddress &address : hostInfo.addresses()) {
        if (address.protocol() != QAbstractSocket::IPv4Protocol)
            continue;
        const QString text = address.toString();
        m_maybeDso.append(text);
        qDebug() << "Bonjour IP resolved: " << text;
    }
}
