/*
 * Binds the DNS-SD functions at run time and offers each through a wrapper of the same name,
 * backed by a BoundFunction member that holds the exported name. An operation starts with a call
 * that fills a DNSServiceRef; its descriptor then signals waiting replies, DNSServiceProcessResult
 * hands them to the callback, and DNSServiceRefDeallocate ends it. The TXTRecord functions need no
 * reference: they build or read a TXT record in memory, whose bytes and length go to
 * DNSServiceRegister or come from a resolve reply.
 */
#pragma once

#include "app/runtimelibrary.h"
#include "discovery/dnssdtypes.h"

// The program's only way into DNS-SD. The library is loaded at run time so
// that the wizard also runs where Bonjour is missing. Each wrapper calls the
// library's function with its arguments unchanged and returns its result
// unchanged; a function the library does not export answers a failure value
// (an error code, -1 for the socket, a null pointer, 0 for counts and
// lengths), so callers never go on with a service reference that was never
// filled. Used on the GUI thread only.
class DnsSdLibrary : public RuntimeLibrary
{
public:
    // The process-wide binding for the library named by the build settings.
    static DnsSdLibrary *instance();

    // A binding for any library name or path that QLibrary accepts.
    explicit DnsSdLibrary(const QString &libraryName);

    // On entry size must hold the capacity of result in bytes; the library replaces it with the
    // size of the property.
    DNSServiceErrorType DNSServiceGetProperty(const char *property, void *result,
                                              std::uint32_t *size);
    // The descriptor still belongs to the reference: callers wait on it but must not read from it
    // or close it.
    dnssd_sock_t DNSServiceRefSockFD(DNSServiceRef sdRef);
    // Blocks while no reply is waiting, which would freeze the GUI thread, so call it once the
    // descriptor is readable.
    DNSServiceErrorType DNSServiceProcessResult(DNSServiceRef sdRef);
    // Closes the reference's socket, so a notifier on that descriptor has to be disabled or
    // deleted first. Record references obtained through sdRef become invalid too.
    void DNSServiceRefDeallocate(DNSServiceRef sdRef);
    // flags must carry either kDNSServiceFlagsBrowseDomains or
    // kDNSServiceFlagsRegistrationDomains, not both.
    DNSServiceErrorType DNSServiceEnumerateDomains(DNSServiceRef *sdRef, DNSServiceFlags flags,
                                                   std::uint32_t interfaceIndex,
                                                   DNSServiceDomainEnumReply callBack,
                                                   void *context);
    // port is in network byte order and is not converted here: port 8080 (0x1F90) has to arrive as
    // 0x901F, or 36895, on a little-endian machine. A null name stands for the computer's name,
    // and the callback reports the name really registered, which can differ after a conflict.
    DNSServiceErrorType DNSServiceRegister(DNSServiceRef *sdRef, DNSServiceFlags flags,
                                           std::uint32_t interfaceIndex, const char *name,
                                           const char *regtype, const char *domain,
                                           const char *host, std::uint16_t port,
                                           std::uint16_t txtLen, const void *txtRecord,
                                           DNSServiceRegisterReply callBack, void *context);
    // sdRef must come from DNSServiceRegister. The RecordRef filled here is needed later to update
    // or remove the record.
    DNSServiceErrorType DNSServiceAddRecord(DNSServiceRef sdRef, DNSRecordRef *RecordRef,
                                            DNSServiceFlags flags, std::uint16_t rrtype,
                                            std::uint16_t rdlen, const void *rdata,
                                            std::uint32_t ttl);
    // A null RecordRef selects the service's own TXT record, the one given to DNSServiceRegister.
    DNSServiceErrorType DNSServiceUpdateRecord(DNSServiceRef sdRef, DNSRecordRef RecordRef,
                                               DNSServiceFlags flags, std::uint16_t rdlen,
                                               const void *rdata, std::uint32_t ttl);
    // RecordRef must not be used again after a successful call.
    DNSServiceErrorType DNSServiceRemoveRecord(DNSServiceRef sdRef, DNSRecordRef RecordRef,
                                               DNSServiceFlags flags);
    // Keeps running and reports services as they come and go, until the reference is released.
    DNSServiceErrorType DNSServiceBrowse(DNSServiceRef *sdRef, DNSServiceFlags flags,
                                         std::uint32_t interfaceIndex, const char *regtype,
                                         const char *domain, DNSServiceBrowseReply callBack,
                                         void *context);
    // Takes name, type, domain and interface index as a browse reply gave them. The operation does
    // not end by itself after an answer; the caller releases the reference.
    DNSServiceErrorType DNSServiceResolve(DNSServiceRef *sdRef, DNSServiceFlags flags,
                                          std::uint32_t interfaceIndex, const char *name,
                                          const char *regtype, const char *domain,
                                          DNSServiceResolveReply callBack, void *context);
    DNSServiceErrorType DNSServiceQueryRecord(DNSServiceRef *sdRef, DNSServiceFlags flags,
                                              std::uint32_t interfaceIndex, const char *fullname,
                                              std::uint16_t rrtype, std::uint16_t rrclass,
                                              DNSServiceQueryRecordReply callBack, void *context);
    // A protocol of 0 leaves the choice between IPv4 and IPv6 addresses to the library.
    DNSServiceErrorType DNSServiceGetAddrInfo(DNSServiceRef *sdRef, DNSServiceFlags flags,
                                              std::uint32_t interfaceIndex,
                                              DNSServiceProtocol protocol, const char *hostname,
                                              DNSServiceGetAddrInfoReply callBack, void *context);
    // Starts no operation of its own; the filled reference is the connection on which
    // DNSServiceRegisterRecord then registers single records.
    DNSServiceErrorType DNSServiceCreateConnection(DNSServiceRef *sdRef);
    DNSServiceErrorType DNSServiceRegisterRecord(
        DNSServiceRef sdRef, DNSRecordRef *RecordRef, DNSServiceFlags flags,
        std::uint32_t interfaceIndex, const char *fullname, std::uint16_t rrtype,
        std::uint16_t rrclass, std::uint16_t rdlen, const void *rdata, std::uint32_t ttl,
        DNSServiceRegisterRecordReply callBack, void *context);
    // Takes no reference and has no callback: it only asks the service to check a cached record
    // that seems out of date.
    DNSServiceErrorType DNSServiceReconfirmRecord(DNSServiceFlags flags,
                                                  std::uint32_t interfaceIndex,
                                                  const char *fullname, std::uint16_t rrtype,
                                                  std::uint16_t rrclass, std::uint16_t rdlen,
                                                  const void *rdata);
    // Both ports are in network byte order, as in DNSServiceRegister.
    DNSServiceErrorType DNSServiceNATPortMappingCreate(
        DNSServiceRef *sdRef, DNSServiceFlags flags, std::uint32_t interfaceIndex,
        DNSServiceProtocol protocol, std::uint16_t internalPort, std::uint16_t externalPort,
        std::uint32_t ttl, DNSServiceNATPortMappingReply callBack, void *context);
    // fullName has no length argument, so the buffer must hold kDNSServiceMaxDomainName bytes.
    // service is the plain, unescaped name; the library adds the escapes for dots and backslashes.
    DNSServiceErrorType DNSServiceConstructFullName(char *fullName, const char *service,
                                                    const char *regtype, const char *domain);
    // The buffer stays the caller's and must outlive the record. When it is too small, or null
    // with length 0, the library allocates its own storage, which TXTRecordDeallocate frees.
    void TXTRecordCreate(TXTRecordRef *txtRecord, std::uint16_t bufferLen, void *buffer);
    void TXTRecordDeallocate(TXTRecordRef *txtRecord);
    // Key, equals sign and value share one string of at most 255 bytes: a key of 4 characters
    // leaves 250 for the value. Setting an existing key replaces its value.
    DNSServiceErrorType TXTRecordSetValue(TXTRecordRef *txtRecord, const char *key,
                                          std::uint8_t valueSize, const void *value);
    DNSServiceErrorType TXTRecordRemoveValue(TXTRecordRef *txtRecord, const char *key);
    std::uint16_t TXTRecordGetLength(const TXTRecordRef *txtRecord);
    // Points into the record's storage, so fetch it again after a change to the record and use it
    // before TXTRecordDeallocate.
    const void *TXTRecordGetBytesPtr(const TXTRecordRef *txtRecord);
    // 0 means that the key is absent, but also that the function is missing.
    int TXTRecordContainsKey(std::uint16_t txtLen, const void *txtRecord, const char *key);
    // The result points into txtRecord and has no terminating NUL, so valueLen is the only bound.
    // Null covers both an absent key and a key without a value.
    const void *TXTRecordGetValuePtr(std::uint16_t txtLen, const void *txtRecord, const char *key,
                                     std::uint8_t *valueLen);
    std::uint16_t TXTRecordGetCount(std::uint16_t txtLen, const void *txtRecord);
    // itemIndex runs from 0 to TXTRecordGetCount minus 1. keyBufLen must leave room for the key's
    // NUL; value points into txtRecord and is null for a key without a value.
    DNSServiceErrorType TXTRecordGetItemAtIndex(std::uint16_t txtLen, const void *txtRecord,
                                                std::uint16_t itemIndex, std::uint16_t keyBufLen,
                                                char *key, std::uint8_t *valueLen,
                                                const void **value);

private:
    void resolveFunctions() override;

    // Fn is a signature type from dnssdtypes.h. It must fit the exported function exactly, because
    // a lookup by name cannot check parameters. The braces below hold that name and the answer for
    // a missing function; void functions have no answer.
    template <typename Fn>
    using Function = BoundFunction<Fn>;

    // Makes a missing function look like a stopped service, so callers need just one error path
    // for both.
    static constexpr DNSServiceErrorType NotRunning = kDNSServiceErr_ServiceNotRunning;

    Function<DNSServiceGetPropertyFn> m_DNSServiceGetProperty{"DNSServiceGetProperty", NotRunning};
    // The cast gives -1 on platforms with int descriptors and the all-ones handle on Windows,
    // where dnssd_sock_t is unsigned.
    Function<DNSServiceRefSockFDFn> m_DNSServiceRefSockFD{"DNSServiceRefSockFD", dnssd_sock_t(-1)};
    Function<DNSServiceProcessResultFn> m_DNSServiceProcessResult{"DNSServiceProcessResult",
                                                                  NotRunning};
    Function<DNSServiceRefDeallocateFn> m_DNSServiceRefDeallocate{"DNSServiceRefDeallocate"};
    Function<DNSServiceEnumerateDomainsFn> m_DNSServiceEnumerateDomains{
        "DNSServiceEnumerateDomains", NotRunning};
    Function<DNSServiceRegisterFn> m_DNSServiceRegister{"DNSServiceRegister", NotRunning};
    Function<DNSServiceAddRecordFn> m_DNSServiceAddRecord{"DNSServiceAddRecord", NotRunning};
    Function<DNSServiceUpdateRecordFn> m_DNSServiceUpdateRecord{"DNSServiceUpdateRecord",
                                                                NotRunning};
    Function<DNSServiceRemoveRecordFn> m_DNSServiceRemoveRecord{"DNSServiceRemoveRecord",
                                                                NotRunning};
    Function<DNSServiceBrowseFn> m_DNSServiceBrowse{"DNSServiceBrowse", NotRunning};
    Function<DNSServiceResolveFn> m_DNSServiceResolve{"DNSServiceResolve", NotRunning};
    Function<DNSServiceQueryRecordFn> m_DNSServiceQueryRecord{"DNSServiceQueryRecord", NotRunning};
    Function<DNSServiceGetAddrInfoFn> m_DNSServiceGetAddrInfo{"DNSServiceGetAddrInfo", NotRunning};
    Function<DNSServiceCreateConnectionFn> m_DNSServiceCreateConnection{
        "DNSServiceCreateConnection", NotRunning};
    Function<DNSServiceRegisterRecordFn> m_DNSServiceRegisterRecord{"DNSServiceRegisterRecord",
                                                                    NotRunning};
    Function<DNSServiceReconfirmRecordFn> m_DNSServiceReconfirmRecord{"DNSServiceReconfirmRecord",
                                                                      NotRunning};
    Function<DNSServiceNATPortMappingCreateFn> m_DNSServiceNATPortMappingCreate{
        "DNSServiceNATPortMappingCreate", NotRunning};
    Function<DNSServiceConstructFullNameFn> m_DNSServiceConstructFullName{
        "DNSServiceConstructFullName", NotRunning};
    Function<TXTRecordCreateFn> m_TXTRecordCreate{"TXTRecordCreate"};
    Function<TXTRecordDeallocateFn> m_TXTRecordDeallocate{"TXTRecordDeallocate"};
    Function<TXTRecordSetValueFn> m_TXTRecordSetValue{"TXTRecordSetValue", NotRunning};
    Function<TXTRecordRemoveValueFn> m_TXTRecordRemoveValue{"TXTRecordRemoveValue", NotRunning};
    // Length 0 matches the null pointer of TXTRecordGetBytesPtr below, so together they describe
    // an empty record.
    Function<TXTRecordGetLengthFn> m_TXTRecordGetLength{"TXTRecordGetLength", 0};
    Function<TXTRecordGetBytesPtrFn> m_TXTRecordGetBytesPtr{"TXTRecordGetBytesPtr", nullptr};
    Function<TXTRecordContainsKeyFn> m_TXTRecordContainsKey{"TXTRecordContainsKey", 0};
    Function<TXTRecordGetValuePtrFn> m_TXTRecordGetValuePtr{"TXTRecordGetValuePtr", nullptr};
    Function<TXTRecordGetCountFn> m_TXTRecordGetCount{"TXTRecordGetCount", 0};
    Function<TXTRecordGetItemAtIndexFn> m_TXTRecordGetItemAtIndex{"TXTRecordGetItemAtIndex",
                                                                  NotRunning};
};
