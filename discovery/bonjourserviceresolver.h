#pragma once

#include "app/coreexport.h"
#include "discovery/bonjourrecord.h"
#include "discovery/dnssdlibrary.h"

#include <QHostInfo>
#include <QObject>

class QSocketNotifier;

// Turns one advertised service into the IPv4 address of its host and its
// port: resolves the record to host name and port, then asks for the host's
// address record. One resolve at a time; the resolver is ready for the next
// one once it has reported. Replies are read when the DNS-SD connections
// have data; nothing blocks. GUI thread only.
class TARVIK_CORE_EXPORT BonjourServiceResolver : public QObject
{
    Q_OBJECT

public:
    explicit BonjourServiceResolver(QObject *parent = nullptr,
                                    DnsSdLibrary *library = DnsSdLibrary::instance());
    ~BonjourServiceResolver() override;

    // Starts resolving; refused with a warning while a resolve is under way.
    void resolve(const BonjourRecord &record);
    // The port of the service being resolved, known once the resolve has
    // answered; -1 before and after.
    int port() const { return m_port; }

signals:
    // One IPv4 address (lookup id -1) and the service port; emitted from the
    // event loop, never from inside a DNS-SD callback.
    void bonjourRecordResolved(const QHostInfo &hostInfo, int port);
    // Any DNS-SD error code, unchanged; kDNSServiceErr_Invalid when an
    // operation has no connection to watch. The resolve stays under way
    // until it is cleaned up or the resolver is destroyed.
    void error(DNSServiceErrorType error);

private slots:
    void bonjourSocketReadyRead();
    void cleanupResolve();
    void finishConnect(const QHostInfo &hostInfo);

private:
    static void DNSSD_API resolveReply(DNSServiceRef sdRef, DNSServiceFlags flags,
                                       std::uint32_t interfaceIndex, DNSServiceErrorType errorCode,
                                       const char *fullname, const char *hosttarget,
                                       std::uint16_t port, std::uint16_t txtLen,
                                       const unsigned char *txtRecord, void *context);
    static void DNSSD_API addressReply(DNSServiceRef sdRef, DNSServiceFlags flags,
                                       std::uint32_t interfaceIndex, DNSServiceErrorType errorCode,
                                       const char *fullname, std::uint16_t rrtype,
                                       std::uint16_t rrclass, std::uint16_t rdlen,
                                       const void *rdata, std::uint32_t ttl, void *context);
    void queryAddress(const char *hostTarget, std::uint16_t networkPort);
    void takeAddressRecord(std::uint16_t rrtype, std::uint16_t rdlen, const void *rdata);
    void querySocketReadyRead();
    void releaseQuery();

    DnsSdLibrary *m_library;
    DNSServiceRef m_resolveRef = nullptr;
    DNSServiceRef m_queryRef = nullptr;
    QSocketNotifier *m_resolveNotifier = nullptr;
    QSocketNotifier *m_queryNotifier = nullptr;
    int m_port = -1;
};
