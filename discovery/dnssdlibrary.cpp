/*
 * Forwards the DNS-SD C interface to a library loaded at run time. The inherited load() runs
 * resolveFunctions(), which looks up the exported function of each binding. The public methods
 * hand their arguments unchanged to call(), which runs the function or, when it was not resolved,
 * logs that and answers the binding's failure value. An error code seen by a caller may therefore
 * come from the library or from the binding. Before a successful load() no method reaches the
 * library.
 */
#include "discovery/dnssdlibrary.h"

#include <tarvikconfig.h>

#include <QtGlobal>

// Built on first use and shared by the browser and the resolver, whose constructors take it as
// default argument. Getting the instance loads nothing; that is left to load().
DnsSdLibrary *DnsSdLibrary::instance()
{
    static DnsSdLibrary library(QString::fromUtf8(TarvikConfig::DnsSdLibraryName));
    return &library;
}

// No fallback name is passed, so the named library is the only one tried. The variable is set here
// because the constructor runs before any call can reach the library, and a value that the user
// has set is kept.
DnsSdLibrary::DnsSdLibrary(const QString &libraryName)
    : RuntimeLibrary(QStringLiteral("DNS-SD"), libraryName)
{
#ifdef Q_OS_LINUX
    // Avahi's compatibility library prints a warning for developers on the
    // user's console at the first API call unless this is set.
    if (!qEnvironmentVariableIsSet("AVAHI_COMPAT_NOWARN"))
        qputenv("AVAHI_COMPAT_NOWARN", "1");
#endif
}

// Must run with the library loaded, as resolve() looks names up in it. A function that the library
// lacks leaves just its own pointer null, and the others still work. A new binding needs a line
// here; without it, its wrapper keeps answering the failure value.
void DnsSdLibrary::resolveFunctions()
{
    resolve(m_DNSServiceGetProperty);
    resolve(m_DNSServiceRefSockFD);
    resolve(m_DNSServiceProcessResult);
    resolve(m_DNSServiceRefDeallocate);
    resolve(m_DNSServiceEnumerateDomains);
    resolve(m_DNSServiceRegister);
    resolve(m_DNSServiceAddRecord);
    resolve(m_DNSServiceUpdateRecord);
    resolve(m_DNSServiceRemoveRecord);
    resolve(m_DNSServiceBrowse);
    resolve(m_DNSServiceResolve);
    resolve(m_DNSServiceQueryRecord);
    resolve(m_DNSServiceGetAddrInfo);
    resolve(m_DNSServiceCreateConnection);
    resolve(m_DNSServiceRegisterRecord);
    resolve(m_DNSServiceReconfirmRecord);
    resolve(m_DNSServiceNATPortMappingCreate);
    resolve(m_DNSServiceConstructFullName);
    resolve(m_TXTRecordCreate);
    resolve(m_TXTRecordDeallocate);
    resolve(m_TXTRecordSetValue);
    resolve(m_TXTRecordRemoveValue);
    resolve(m_TXTRecordGetLength);
    resolve(m_TXTRecordGetBytesPtr);
    resolve(m_TXTRecordContainsKey);
    resolve(m_TXTRecordGetValuePtr);
    resolve(m_TXTRecordGetCount);
    resolve(m_TXTRecordGetItemAtIndex);
}

// On entry size holds the room in result, and on return the bytes used.
DNSServiceErrorType DnsSdLibrary::DNSServiceGetProperty(const char *property, void *result,
                                                        std::uint32_t *size)
{
    return call(m_DNSServiceGetProperty, property, result, size);
}

// The socket still belongs to sdRef: watch it, but read it only through DNSServiceProcessResult()
// and do not close it.
dnssd_sock_t DnsSdLibrary::DNSServiceRefSockFD(DNSServiceRef sdRef)
{
    return call(m_DNSServiceRefSockFD, sdRef);
}

// The callbacks of sdRef run inside this call, on the caller's thread. It blocks while no reply is
// waiting, so call it once the socket is readable.
DNSServiceErrorType DnsSdLibrary::DNSServiceProcessResult(DNSServiceRef sdRef)
{
    return call(m_DNSServiceProcessResult, sdRef);
}

// Ends the operation and closes its socket, so a notifier on that socket has to be deleted first.
// The reference is invalid afterwards, which is why callers set theirs to null.
void DnsSdLibrary::DNSServiceRefDeallocate(DNSServiceRef sdRef)
{
    call(m_DNSServiceRefDeallocate, sdRef);
}

// On success sdRef receives a new reference, which the caller must release with
// DNSServiceRefDeallocate(); the other methods that start an operation through a DNSServiceRef
// pointer work alike.
DNSServiceErrorType DnsSdLibrary::DNSServiceEnumerateDomains(DNSServiceRef *sdRef,
                                                             DNSServiceFlags flags,
                                                             std::uint32_t interfaceIndex,
                                                             DNSServiceDomainEnumReply callBack,
                                                             void *context)
{
    return call(m_DNSServiceEnumerateDomains, sdRef, flags, interfaceIndex, callBack, context);
}

// The port is passed on as it is, so it must already be in network byte order: port 80 as the
// bytes 00 50.
DNSServiceErrorType DnsSdLibrary::DNSServiceRegister(
    DNSServiceRef *sdRef, DNSServiceFlags flags, std::uint32_t interfaceIndex, const char *name,
    const char *regtype, const char *domain, const char *host, std::uint16_t port,
    std::uint16_t txtLen, const void *txtRecord, DNSServiceRegisterReply callBack, void *context)
{
    return call(m_DNSServiceRegister, sdRef, flags, interfaceIndex, name, regtype, domain, host,
                port, txtLen, txtRecord, callBack, context);
}

// RecordRef receives a handle for later updates or removal. It belongs to sdRef and dies with it.
DNSServiceErrorType DnsSdLibrary::DNSServiceAddRecord(DNSServiceRef sdRef, DNSRecordRef *RecordRef,
                                                      DNSServiceFlags flags, std::uint16_t rrtype,
                                                      std::uint16_t rdlen, const void *rdata,
                                                      std::uint32_t ttl)
{
    return call(m_DNSServiceAddRecord, sdRef, RecordRef, flags, rrtype, rdlen, rdata, ttl);
}

// A null RecordRef selects the service's primary TXT record instead of an added one.
DNSServiceErrorType DnsSdLibrary::DNSServiceUpdateRecord(DNSServiceRef sdRef,
                                                         DNSRecordRef RecordRef,
                                                         DNSServiceFlags flags, std::uint16_t rdlen,
                                                         const void *rdata, std::uint32_t ttl)
{
    return call(m_DNSServiceUpdateRecord, sdRef, RecordRef, flags, rdlen, rdata, ttl);
}

// Takes away a single record, whereas deallocating sdRef would end the registration with all its
// records.
DNSServiceErrorType DnsSdLibrary::DNSServiceRemoveRecord(DNSServiceRef sdRef,
                                                         DNSRecordRef RecordRef,
                                                         DNSServiceFlags flags)
{
    return call(m_DNSServiceRemoveRecord, sdRef, RecordRef, flags);
}

// The callback goes on reporting services that come and go until the reference is deallocated, so
// context must live as long. BonjourServiceBrowser passes itself and deallocates in its
// destructor.
DNSServiceErrorType DnsSdLibrary::DNSServiceBrowse(DNSServiceRef *sdRef, DNSServiceFlags flags,
                                                   std::uint32_t interfaceIndex,
                                                   const char *regtype, const char *domain,
                                                   DNSServiceBrowseReply callBack, void *context)
{
    return call(m_DNSServiceBrowse, sdRef, flags, interfaceIndex, regtype, domain, callBack,
                context);
}

// The three names should be those of one browse reply, which is how BonjourServiceResolver takes
// them from a record.
DNSServiceErrorType DnsSdLibrary::DNSServiceResolve(DNSServiceRef *sdRef, DNSServiceFlags flags,
                                                    std::uint32_t interfaceIndex, const char *name,
                                                    const char *regtype, const char *domain,
                                                    DNSServiceResolveReply callBack, void *context)
{
    return call(m_DNSServiceResolve, sdRef, flags, interfaceIndex, name, regtype, domain, callBack,
                context);
}

// The callback gets the record's raw data, so it has to check type and length before reading, as
// takeAddressRecord() does in the resolver.
DNSServiceErrorType DnsSdLibrary::DNSServiceQueryRecord(
    DNSServiceRef *sdRef, DNSServiceFlags flags, std::uint32_t interfaceIndex, const char *fullname,
    std::uint16_t rrtype, std::uint16_t rrclass, DNSServiceQueryRecordReply callBack, void *context)
{
    return call(m_DNSServiceQueryRecord, sdRef, flags, interfaceIndex, fullname, rrtype, rrclass,
                callBack, context);
}

// Unlike DNSServiceQueryRecord(), this delivers a socket address, and protocol chooses between
// IPv4 and IPv6.
DNSServiceErrorType DnsSdLibrary::DNSServiceGetAddrInfo(DNSServiceRef *sdRef, DNSServiceFlags flags,
                                                        std::uint32_t interfaceIndex,
                                                        DNSServiceProtocol protocol,
                                                        const char *hostname,
                                                        DNSServiceGetAddrInfoReply callBack,
                                                        void *context)
{
    return call(m_DNSServiceGetAddrInfo, sdRef, flags, interfaceIndex, protocol, hostname, callBack,
                context);
}

// The reference starts no operation of its own; it serves as the sdRef of
// DNSServiceRegisterRecord().
DNSServiceErrorType DnsSdLibrary::DNSServiceCreateConnection(DNSServiceRef *sdRef)
{
    return call(m_DNSServiceCreateConnection, sdRef);
}

// Here sdRef is an input, a connection that is already open, and not a place for a new reference
// as in DNSServiceRegister().
DNSServiceErrorType DnsSdLibrary::DNSServiceRegisterRecord(
    DNSServiceRef sdRef, DNSRecordRef *RecordRef, DNSServiceFlags flags,
    std::uint32_t interfaceIndex, const char *fullname, std::uint16_t rrtype, std::uint16_t rrclass,
    std::uint16_t rdlen, const void *rdata, std::uint32_t ttl,
    DNSServiceRegisterRecordReply callBack, void *context)
{
    return call(m_DNSServiceRegisterRecord, sdRef, RecordRef, flags, interfaceIndex, fullname,
                rrtype, rrclass, rdlen, rdata, ttl, callBack, context);
}

// There is no reference to release and no callback; the returned code is all that the caller
// learns.
DNSServiceErrorType DnsSdLibrary::DNSServiceReconfirmRecord(
    DNSServiceFlags flags, std::uint32_t interfaceIndex, const char *fullname, std::uint16_t rrtype,
    std::uint16_t rrclass, std::uint16_t rdlen, const void *rdata)
{
    return call(m_DNSServiceReconfirmRecord, flags, interfaceIndex, fullname, rrtype, rrclass,
                rdlen, rdata);
}

// Both ports are expected in network byte order, as in DNSServiceRegister().
DNSServiceErrorType DnsSdLibrary::DNSServiceNATPortMappingCreate(
    DNSServiceRef *sdRef, DNSServiceFlags flags, std::uint32_t interfaceIndex,
    DNSServiceProtocol protocol, std::uint16_t internalPort, std::uint16_t externalPort,
    std::uint32_t ttl, DNSServiceNATPortMappingReply callBack, void *context)
{
    return call(m_DNSServiceNATPortMappingCreate, sdRef, flags, interfaceIndex, protocol,
                internalPort, externalPort, ttl, callBack, context);
}

// No size is passed for fullName, so the caller must provide room for kDNSServiceMaxDomainName
// bytes.
DNSServiceErrorType DnsSdLibrary::DNSServiceConstructFullName(char *fullName, const char *service,
                                                              const char *regtype,
                                                              const char *domain)
{
    return call(m_DNSServiceConstructFullName, fullName, service, regtype, domain);
}

// The buffer stays the caller's and must outlive the record. If it proves too small, the library
// allocates its own storage, so TXTRecordDeallocate() is needed in the end.
void DnsSdLibrary::TXTRecordCreate(TXTRecordRef *txtRecord, std::uint16_t bufferLen, void *buffer)
{
    call(m_TXTRecordCreate, txtRecord, bufferLen, buffer);
}

// Frees storage that the library allocated, not the buffer given to TXTRecordCreate().
void DnsSdLibrary::TXTRecordDeallocate(TXTRecordRef *txtRecord)
{
    call(m_TXTRecordDeallocate, txtRecord);
}

// The size is a single byte, so a value has at most 255 bytes. Setting a key again replaces its
// value.
DNSServiceErrorType DnsSdLibrary::TXTRecordSetValue(TXTRecordRef *txtRecord, const char *key,
                                                    std::uint8_t valueSize, const void *value)
{
    return call(m_TXTRecordSetValue, txtRecord, key, valueSize, value);
}

DNSServiceErrorType DnsSdLibrary::TXTRecordRemoveValue(TXTRecordRef *txtRecord, const char *key)
{
    return call(m_TXTRecordRemoveValue, txtRecord, key);
}

// Gives the length that goes with TXTRecordGetBytesPtr(); together they form the txtLen and
// txtRecord of DNSServiceRegister().
std::uint16_t DnsSdLibrary::TXTRecordGetLength(const TXTRecordRef *txtRecord)
{
    return call(m_TXTRecordGetLength, txtRecord);
}

// Points into the record's own storage, which a later TXTRecordSetValue() may move, so fetch it
// after the last change.
const void *DnsSdLibrary::TXTRecordGetBytesPtr(const TXTRecordRef *txtRecord)
{
    return call(m_TXTRecordGetBytesPtr, txtRecord);
}

// This and the methods below read raw TXT data, as a resolve reply delivers it, and not a
// TXTRecordRef.
int DnsSdLibrary::TXTRecordContainsKey(std::uint16_t txtLen, const void *txtRecord, const char *key)
{
    return call(m_TXTRecordContainsKey, txtLen, txtRecord, key);
}

// The result points into txtRecord and has no terminating zero: read no more than valueLen bytes,
// and only while that data lives.
const void *DnsSdLibrary::TXTRecordGetValuePtr(std::uint16_t txtLen, const void *txtRecord,
                                               const char *key, std::uint8_t *valueLen)
{
    return call(m_TXTRecordGetValuePtr, txtLen, txtRecord, key, valueLen);
}

// Bounds the index of TXTRecordGetItemAtIndex(): a count of 3 allows 0 to 2.
std::uint16_t DnsSdLibrary::TXTRecordGetCount(std::uint16_t txtLen, const void *txtRecord)
{
    return call(m_TXTRecordGetCount, txtLen, txtRecord);
}

// The key is copied with a terminating zero, so a key of 9 characters needs a keyBufLen of at
// least 10. The value is not copied; it points into txtRecord.
DNSServiceErrorType DnsSdLibrary::TXTRecordGetItemAtIndex(
    std::uint16_t txtLen, const void *txtRecord, std::uint16_t itemIndex, std::uint16_t keyBufLen,
    char *key, std::uint8_t *valueLen, const void **value)
{
    return call(m_TXTRecordGetItemAtIndex, txtLen, txtRecord, itemIndex, keyBufLen, key, valueLen,
                value);
}
