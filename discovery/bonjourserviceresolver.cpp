/*
 * Resolves a service in two chained DNS-SD operations, each with its own reference and notifier.
 * resolve() asks for host and port, resolveReply() passes them to queryAddress(), and the host's A
 * record comes back through addressReply() to takeAddressRecord(). The result then leaves the
 * callback by way of the event loop: finishConnect() emits it and queues cleanupResolve(), which
 * frees both operations. Until that has run, m_resolveRef stays set and marks the resolver as
 * busy.
 */
#include "discovery/bonjourserviceresolver.h"

#include "discovery/dnssdreferencewatch.h"

#include <QHostAddress>
#include <QSocketNotifier>
#include <QtDebug>
#include <QtEndian>

#include <cstring>

namespace {

// The size of an A record's data, and the number of bytes copied into a quint32 below.
constexpr std::uint16_t IPv4AddressLength = 4;

}  // namespace

BonjourServiceResolver::BonjourServiceResolver(QObject *parent, DnsSdLibrary *library)
    : QObject(parent), m_library(library)
{
    BonjourRecord::registerMetaTypes();
}

BonjourServiceResolver::~BonjourServiceResolver()
{
    cleanupResolve();
}

void BonjourServiceResolver::resolve(const BonjourRecord &record)
{
    if (m_resolveRef) {
        qWarning() << "resolve in process, aborting";
        return;
    }
    const DNSServiceErrorType result = m_library->DNSServiceResolve(
        &m_resolveRef, 0, kDNSServiceInterfaceIndexAny, record.serviceName.toUtf8().constData(),
        record.serviceType.toUtf8().constData(), record.replyDomain.toUtf8().constData(),
        resolveReply, this);
    if (result != kDNSServiceErr_NoError) {
        // A failed start leaves nothing to free, and the null reference lets resolve() be called
        // again.
        m_resolveRef = nullptr;
        emit error(result);
        return;
    }
    m_resolveNotifier = watchDnsSdReference(*m_library, m_resolveRef, this);
    if (!m_resolveNotifier) {
        emit error(kDNSServiceErr_Invalid);
        return;
    }
    connect(m_resolveNotifier, &QSocketNotifier::activated, this,
            &BonjourServiceResolver::bonjourSocketReadyRead);
}

void BonjourServiceResolver::bonjourSocketReadyRead()
{
    const DNSServiceErrorType result =
        processDnsSdReference(*m_library, m_resolveRef, m_resolveNotifier);
    if (result != kDNSServiceErr_NoError)
        emit error(result);
}

void BonjourServiceResolver::querySocketReadyRead()
{
    const DNSServiceErrorType result =
        processDnsSdReference(*m_library, m_queryRef, m_queryNotifier);
    if (result != kDNSServiceErr_NoError)
        emit error(result);
}

void DNSSD_API BonjourServiceResolver::resolveReply(DNSServiceRef, DNSServiceFlags, std::uint32_t,
                                                    DNSServiceErrorType errorCode, const char *,
                                                    const char *hosttarget, std::uint16_t port,
                                                    std::uint16_t, const unsigned char *,
                                                    void *context)
{
    auto *resolver = static_cast<BonjourServiceResolver *>(context);
    if (errorCode != kDNSServiceErr_NoError) {
        emit resolver->error(errorCode);
        return;
    }
    // The query opens a reference of its own, so it can start from inside this callback without
    // touching the one being processed.
    resolver->queryAddress(hosttarget, port);
}

void BonjourServiceResolver::queryAddress(const char *hostTarget, std::uint16_t networkPort)
{
    // DNS-SD hands over the port in network byte order: port 80 arrives as the bytes 00 50, which
    // a little-endian PC would read as 20480.
    m_port = qFromBigEndian(networkPort);
    // A resolve may answer again (another interface, a changed host): only the
    // latest host is asked, and the earlier query is released rather than
    // left running unwatched.
    releaseQuery();
    const DNSServiceErrorType result = m_library->DNSServiceQueryRecord(
        &m_queryRef, 0, kDNSServiceInterfaceIndexAny, hostTarget, kDNSServiceType_A,
        kDNSServiceClass_IN, addressReply, this);
    if (result != kDNSServiceErr_NoError) {
        m_queryRef = nullptr;
        emit error(result);
        return;
    }
    m_queryNotifier = watchDnsSdReference(*m_library, m_queryRef, this);
    if (!m_queryNotifier) {
        emit error(kDNSServiceErr_Invalid);
        return;
    }
    connect(m_queryNotifier, &QSocketNotifier::activated, this,
            &BonjourServiceResolver::querySocketReadyRead);
}

void DNSSD_API BonjourServiceResolver::addressReply(DNSServiceRef, DNSServiceFlags, std::uint32_t,
                                                    DNSServiceErrorType errorCode, const char *,
                                                    std::uint16_t rrtype, std::uint16_t,
                                                    std::uint16_t rdlen, const void *rdata,
                                                    std::uint32_t, void *context)
{
    auto *resolver = static_cast<BonjourServiceResolver *>(context);
    if (errorCode != kDNSServiceErr_NoError) {
        emit resolver->error(errorCode);
        return;
    }
    resolver->takeAddressRecord(rrtype, rdlen, rdata);
}

void BonjourServiceResolver::takeAddressRecord(std::uint16_t rrtype, std::uint16_t rdlen,
                                               const void *rdata)
{
    // Only an address record carries the 4 address bytes; reading them from
    // anything shorter would read past the reply.
    if (rrtype != kDNSServiceType_A || rdlen < IPv4AddressLength || !rdata) {
        qDebug() << "Bonjour address record ignored: type" << rrtype << "length" << rdlen;
        return;
    }
    quint32 networkAddress;
    // Copied rather than read through a cast pointer, since rdata need not be aligned for a
    // quint32. The bytes C0 A8 01 14 become 0xC0A80114 after the byte swap below.
    std::memcpy(&networkAddress, rdata, IPv4AddressLength);
    QHostInfo hostInfo(-1);
    hostInfo.setAddresses({QHostAddress(qFromBigEndian(networkAddress))});
    // Queued because this runs while the library is still processing m_queryRef; a listener that
    // destroyed the resolver now would free that reference in the middle of its use. The lambda
    // holds its own copy of hostInfo, as the local one is gone by then.
    const bool queued = QMetaObject::invokeMethod(
        this, [this, hostInfo] { finishConnect(hostInfo); }, Qt::QueuedConnection);
    if (!queued)
        qWarning() << "Failed to invokeMethod finishConnect on BonjourServiceResolver";
}

void BonjourServiceResolver::finishConnect(const QHostInfo &hostInfo)
{
    emit bonjourRecordResolved(hostInfo, m_port);
    // Queued so that slots connected directly to the signal run while the references and port()
    // are still in place.
    QMetaObject::invokeMethod(this, &BonjourServiceResolver::cleanupResolve, Qt::QueuedConnection);
}

// The destructor runs this too, perhaps after a queued cleanup, so a reference already released
// must be skipped; null marks it as such.
void BonjourServiceResolver::cleanupResolve()
{
    if (m_resolveRef) {
        delete m_resolveNotifier;
        m_resolveNotifier = nullptr;
        m_library->DNSServiceRefDeallocate(m_resolveRef);
        m_resolveRef = nullptr;
        m_port = -1;
    }
    releaseQuery();
}

// Shared by the cleanup and by queryAddress(), which calls it before each new query. The notifier
// is deleted before the deallocation closes its socket, and both pointers are cleared so that a
// second call does nothing.
void BonjourServiceResolver::releaseQuery()
{
    if (!m_queryRef)
        return;
    delete m_queryNotifier;
    m_queryNotifier = nullptr;
    m_library->DNSServiceRefDeallocate(m_queryRef);
    m_queryRef = nullptr;
}
