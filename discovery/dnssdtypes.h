/*
 * Declares the binary interface that the run-time binding relies on: nothing here is linked, so
 * the compiler cannot compare these declarations with the library. Every calling convention,
 * parameter width, structure size and constant therefore has to agree with the real DNS-SD
 * library. A start function takes flags and a callback and returns an error code; later replies
 * bring their own flags and errorCode to that callback, together with the context pointer from the
 * start call. Both codes need checking, since a start that succeeds can still fail in a reply.
 */
#pragma once

// The DNS-SD client API as Apple's Bonjour documents it (dns_sd): the types,
// flags, error codes and callback types, and the signatures of the 28
// functions bound at run time. Plain C++ with no Qt, so fake DNS-SD libraries
// build against the same declarations as the product.

#include <cstdint>

#if defined(_WIN32)
// On 32-bit Windows the called function removes its arguments from the stack under this
// convention. Both the bound functions and the callbacks handed to the library need it; a callback
// without it would leave the stack pointer wrong. 64-bit Windows has a single convention and
// ignores the keyword.
#define DNSSD_API __stdcall
#else
#define DNSSD_API
#endif

// A declaration is enough because the address reply only passes a pointer. Code that reads the
// address includes the platform's socket header and checks the address family before casting.
struct sockaddr;

extern "C" {
using DNSServiceRef = struct DNSServiceRefOpaque *;
using DNSRecordRef = struct DNSRecordRefOpaque *;
using DNSServiceFlags = std::uint32_t;
using DNSServiceProtocol = std::uint32_t;
using DNSServiceErrorType = std::int32_t;

// A socket handle on Windows, a file descriptor elsewhere.
#if defined(_WIN32)
using dnssd_sock_t = std::uintptr_t;
#else
using dnssd_sock_t = int;
#endif

// Opaque storage that TXTRecordCreate initialises.
union TXTRecordRef {
    // The library keeps its own fields in these 16 bytes, so the size must not shrink. Code
    // outside the library goes through the TXTRecord functions instead of reading them.
    char PrivateData[16];
    // Gives the union the alignment of a pointer, which a char array alone would not have. With
    // 8-byte pointers the size stays 16, a multiple of 8.
    char *ForceNaturalAlignment;
};
}

// Set in a reply when another one is already queued, so a list can wait with its redraw until a
// reply comes without it. It says nothing about results that arrive later.
constexpr DNSServiceFlags kDNSServiceFlagsMoreComing = 0x1;
// Tells an arrival from a departure in browse, domain and record replies. Flags of 0x3 mean added
// with more queued, 0x2 added with nothing more queued, and 0x0 removed. Test the bit with a mask,
// as comparing the whole value with 0x2 would miss 0x3.
constexpr DNSServiceFlags kDNSServiceFlagsAdd = 0x2;
// Comes with Add in domain enumeration replies and marks the default domain: 0x6 is an added
// domain that is also the default.
constexpr DNSServiceFlags kDNSServiceFlagsDefault = 0x4;
// For registration: a name already in use is then reported to the callback as
// kDNSServiceErr_NameConflict instead of being changed to a free one.
constexpr DNSServiceFlags kDNSServiceFlagsNoAutoRename = 0x8;
// For DNSServiceRegisterRecord, which needs either this flag or the next. Shared allows several
// hosts to hold records with the same name and type.
constexpr DNSServiceFlags kDNSServiceFlagsShared = 0x10;
// Claims the name and type for this host alone, so the registration can end in a conflict.
constexpr DNSServiceFlags kDNSServiceFlagsUnique = 0x20;
// Request flag for DNSServiceEnumerateDomains: lists domains to browse in.
constexpr DNSServiceFlags kDNSServiceFlagsBrowseDomains = 0x40;
// The alternative request: lists domains in which services can be registered.
constexpr DNSServiceFlags kDNSServiceFlagsRegistrationDomains = 0x80;

// Valid as a request for all interfaces. Replies carry the index of a real interface, which should
// go on to DNSServiceResolve so that the service is looked up where it was found.
constexpr std::uint32_t kDNSServiceInterfaceIndexAny = 0;
// The rdata of such a record is an IPv4 address of 4 bytes in network byte order, so rdlen should
// be 4 before it is read.
constexpr std::uint16_t kDNSServiceType_A = 1;
// The Internet class, the usual rrclass argument next to a record type.
constexpr std::uint16_t kDNSServiceClass_IN = 1;
// Buffer size for an escaped name, including the terminating NUL. It is far above the 255 bytes of
// a DNS name because an escape such as \032 for a space takes four characters.
constexpr int kDNSServiceMaxDomainName = 1009;

// The only success value; the errors below are all negative. They run down by one from -65537 to
// -65568, with no name here for -65546, and need the full 32 bits: cut to 16 bits, -65537 would
// become -1.
constexpr DNSServiceErrorType kDNSServiceErr_NoError = 0;
constexpr DNSServiceErrorType kDNSServiceErr_Unknown = -65537;
constexpr DNSServiceErrorType kDNSServiceErr_NoSuchName = -65538;
// TXTRecordSetValue also returns this when the caller's buffer is too small for the new entry, so
// it does not always mean that the system has run out of memory.
constexpr DNSServiceErrorType kDNSServiceErr_NoMemory = -65539;
constexpr DNSServiceErrorType kDNSServiceErr_BadParam = -65540;
// Typical for a reference that was never filled or has already been released.
constexpr DNSServiceErrorType kDNSServiceErr_BadReference = -65541;
constexpr DNSServiceErrorType kDNSServiceErr_BadState = -65542;
constexpr DNSServiceErrorType kDNSServiceErr_BadFlags = -65543;
constexpr DNSServiceErrorType kDNSServiceErr_Unsupported = -65544;
constexpr DNSServiceErrorType kDNSServiceErr_NotInitialized = -65545;
constexpr DNSServiceErrorType kDNSServiceErr_AlreadyRegistered = -65547;
// Reaches the registration callback rather than the start call, because the conflict shows only
// once the network has been asked.
constexpr DNSServiceErrorType kDNSServiceErr_NameConflict = -65548;
// Besides general misuse, this is the TXT functions' answer to a key with forbidden characters or
// an item index past the end.
constexpr DNSServiceErrorType kDNSServiceErr_Invalid = -65549;
constexpr DNSServiceErrorType kDNSServiceErr_Firewall = -65550;
constexpr DNSServiceErrorType kDNSServiceErr_Incompatible = -65551;
// Interface indexes can change while the program runs, so a stored one may stop being valid.
constexpr DNSServiceErrorType kDNSServiceErr_BadInterfaceIndex = -65552;
constexpr DNSServiceErrorType kDNSServiceErr_Refused = -65553;
constexpr DNSServiceErrorType kDNSServiceErr_NoSuchRecord = -65554;
constexpr DNSServiceErrorType kDNSServiceErr_NoAuth = -65555;
// TXTRecordRemoveValue returns this for a key that is not in the record, which a caller that only
// wants the key gone can ignore.
constexpr DNSServiceErrorType kDNSServiceErr_NoSuchKey = -65556;
constexpr DNSServiceErrorType kDNSServiceErr_NATTraversal = -65557;
// The router that would map the port is itself behind another address translation, so a mapping on
// it does not make the port reachable from the Internet.
constexpr DNSServiceErrorType kDNSServiceErr_DoubleNAT = -65558;
constexpr DNSServiceErrorType kDNSServiceErr_BadTime = -65559;
constexpr DNSServiceErrorType kDNSServiceErr_BadSig = -65560;
constexpr DNSServiceErrorType kDNSServiceErr_BadKey = -65561;
constexpr DNSServiceErrorType kDNSServiceErr_Transient = -65562;
// Has two sources: the library returns it when the background service cannot be reached, and
// DnsSdLibrary answers it for a function that could not be bound. The code alone does not tell
// them apart.
constexpr DNSServiceErrorType kDNSServiceErr_ServiceNotRunning = -65563;
// The router offers no protocol for port mappings, unlike the next code, where it knows one but
// has it switched off.
constexpr DNSServiceErrorType kDNSServiceErr_NATPortMappingUnsupported = -65564;
constexpr DNSServiceErrorType kDNSServiceErr_NATPortMappingDisabled = -65565;
constexpr DNSServiceErrorType kDNSServiceErr_NoRouter = -65566;
constexpr DNSServiceErrorType kDNSServiceErr_PollingMode = -65567;
// The last code named here. Newer libraries can return others, so code that turns errors into text
// needs a fallback that shows the number.
constexpr DNSServiceErrorType kDNSServiceErr_Timeout = -65568;

extern "C" {
// Reply callbacks; they run inside DNSServiceProcessResult on the caller's thread.
using DNSServiceDomainEnumReply = void(DNSSD_API *)(DNSServiceRef sdRef, DNSServiceFlags flags,
                                                    std::uint32_t interfaceIndex,
                                                    DNSServiceErrorType errorCode,
                                                    const char *replyDomain, void *context);
using DNSServiceRegisterReply = void(DNSSD_API *)(DNSServiceRef sdRef, DNSServiceFlags flags,
                                                  DNSServiceErrorType errorCode, const char *name,
                                                  const char *regtype, const char *domain,
                                                  void *context);
using DNSServiceBrowseReply = void(DNSSD_API *)(DNSServiceRef sdRef, DNSServiceFlags flags,
                                                std::uint32_t interfaceIndex,
                                                DNSServiceErrorType errorCode,
                                                const char *serviceName, const char *regtype,
                                                const char *replyDomain, void *context);
using DNSServiceResolveReply = void(DNSSD_API *)(DNSServiceRef sdRef, DNSServiceFlags flags,
                                                 std::uint32_t interfaceIndex,
                                                 DNSServiceErrorType errorCode,
                                                 const char *fullname, const char *hosttarget,
                                                 std::uint16_t port, std::uint16_t txtLen,
                                                 const unsigned char *txtRecord, void *context);
using DNSServiceQueryRecordReply = void(DNSSD_API *)(DNSServiceRef sdRef, DNSServiceFlags flags,
                                                     std::uint32_t interfaceIndex,
                                                     DNSServiceErrorType errorCode,
                                                     const char *fullname, std::uint16_t rrtype,
                                                     std::uint16_t rrclass, std::uint16_t rdlen,
                                                     const void *rdata, std::uint32_t ttl,
                                                     void *context);
using DNSServiceGetAddrInfoReply = void(DNSSD_API *)(DNSServiceRef sdRef, DNSServiceFlags flags,
                                                     std::uint32_t interfaceIndex,
                                                     DNSServiceErrorType errorCode,
                                                     const char *hostname,
                                                     const struct sockaddr *address,
                                                     std::uint32_t ttl, void *context);
using DNSServiceRegisterRecordReply = void(DNSSD_API *)(DNSServiceRef sdRef, DNSRecordRef RecordRef,
                                                        DNSServiceFlags flags,
                                                        DNSServiceErrorType errorCode,
                                                        void *context);
using DNSServiceNATPortMappingReply = void(DNSSD_API *)(
    DNSServiceRef sdRef, DNSServiceFlags flags, std::uint32_t interfaceIndex,
    DNSServiceErrorType errorCode, std::uint32_t externalAddress, DNSServiceProtocol protocol,
    std::uint16_t internalPort, std::uint16_t externalPort, std::uint32_t ttl, void *context);

// Signatures of the 28 bound functions, in the order they are resolved.
using DNSServiceGetPropertyFn = DNSServiceErrorType(DNSSD_API *)(const char *property, void *result,
                                                                 std::uint32_t *size);
using DNSServiceRefSockFDFn = dnssd_sock_t(DNSSD_API *)(DNSServiceRef sdRef);
using DNSServiceProcessResultFn = DNSServiceErrorType(DNSSD_API *)(DNSServiceRef sdRef);
using DNSServiceRefDeallocateFn = void(DNSSD_API *)(DNSServiceRef sdRef);
using DNSServiceEnumerateDomainsFn = DNSServiceErrorType(DNSSD_API *)(
    DNSServiceRef *sdRef, DNSServiceFlags flags, std::uint32_t interfaceIndex,
    DNSServiceDomainEnumReply callBack, void *context);
using DNSServiceRegisterFn = DNSServiceErrorType(DNSSD_API *)(
    DNSServiceRef *sdRef, DNSServiceFlags flags, std::uint32_t interfaceIndex, const char *name,
    const char *regtype, const char *domain, const char *host, std::uint16_t port,
    std::uint16_t txtLen, const void *txtRecord, DNSServiceRegisterReply callBack, void *context);
using DNSServiceAddRecordFn = DNSServiceErrorType(DNSSD_API *)(
    DNSServiceRef sdRef, DNSRecordRef *RecordRef, DNSServiceFlags flags, std::uint16_t rrtype,
    std::uint16_t rdlen, const void *rdata, std::uint32_t ttl);
using DNSServiceUpdateRecordFn = DNSServiceErrorType(DNSSD_API *)(
    DNSServiceRef sdRef, DNSRecordRef RecordRef, DNSServiceFlags flags, std::uint16_t rdlen,
    const void *rdata, std::uint32_t ttl);
using DNSServiceRemoveRecordFn = DNSServiceErrorType(DNSSD_API *)(DNSServiceRef sdRef,
                                                                  DNSRecordRef RecordRef,
                                                                  DNSServiceFlags flags);
using DNSServiceBrowseFn = DNSServiceErrorType(DNSSD_API *)(
    DNSServiceRef *sdRef, DNSServiceFlags flags, std::uint32_t interfaceIndex, const char *regtype,
    const char *domain, DNSServiceBrowseReply callBack, void *context);
using DNSServiceResolveFn = DNSServiceErrorType(DNSSD_API *)(
    DNSServiceRef *sdRef, DNSServiceFlags flags, std::uint32_t interfaceIndex, const char *name,
    const char *regtype, const char *domain, DNSServiceResolveReply callBack, void *context);
using DNSServiceQueryRecordFn = DNSServiceErrorType(DNSSD_API *)(
    DNSServiceRef *sdRef, DNSServiceFlags flags, std::uint32_t interfaceIndex, const char *fullname,
    std::uint16_t rrtype, std::uint16_t rrclass, DNSServiceQueryRecordReply callBack,
    void *context);
using DNSServiceGetAddrInfoFn = DNSServiceErrorType(DNSSD_API *)(
    DNSServiceRef *sdRef, DNSServiceFlags flags, std::uint32_t interfaceIndex,
    DNSServiceProtocol protocol, const char *hostname, DNSServiceGetAddrInfoReply callBack,
    void *context);
using DNSServiceCreateConnectionFn = DNSServiceErrorType(DNSSD_API *)(DNSServiceRef *sdRef);
using DNSServiceRegisterRecordFn = DNSServiceErrorType(DNSSD_API *)(
    DNSServiceRef sdRef, DNSRecordRef *RecordRef, DNSServiceFlags flags,
    std::uint32_t interfaceIndex, const char *fullname, std::uint16_t rrtype, std::uint16_t rrclass,
    std::uint16_t rdlen, const void *rdata, std::uint32_t ttl,
    DNSServiceRegisterRecordReply callBack, void *context);
using DNSServiceReconfirmRecordFn = DNSServiceErrorType(DNSSD_API *)(
    DNSServiceFlags flags, std::uint32_t interfaceIndex, const char *fullname, std::uint16_t rrtype,
    std::uint16_t rrclass, std::uint16_t rdlen, const void *rdata);
using DNSServiceNATPortMappingCreateFn = DNSServiceErrorType(DNSSD_API *)(
    DNSServiceRef *sdRef, DNSServiceFlags flags, std::uint32_t interfaceIndex,
    DNSServiceProtocol protocol, std::uint16_t internalPort, std::uint16_t externalPort,
    std::uint32_t ttl, DNSServiceNATPortMappingReply callBack, void *context);
using DNSServiceConstructFullNameFn = DNSServiceErrorType(DNSSD_API *)(char *fullName,
                                                                       const char *service,
                                                                       const char *regtype,
                                                                       const char *domain);
using TXTRecordCreateFn = void(DNSSD_API *)(TXTRecordRef *txtRecord, std::uint16_t bufferLen,
                                            void *buffer);
using TXTRecordDeallocateFn = void(DNSSD_API *)(TXTRecordRef *txtRecord);
using TXTRecordSetValueFn = DNSServiceErrorType(DNSSD_API *)(TXTRecordRef *txtRecord,
                                                             const char *key,
                                                             std::uint8_t valueSize,
                                                             const void *value);
using TXTRecordRemoveValueFn = DNSServiceErrorType(DNSSD_API *)(TXTRecordRef *txtRecord,
                                                                const char *key);
using TXTRecordGetLengthFn = std::uint16_t(DNSSD_API *)(const TXTRecordRef *txtRecord);
using TXTRecordGetBytesPtrFn = const void *(DNSSD_API *)(const TXTRecordRef *txtRecord);
using TXTRecordContainsKeyFn = int(DNSSD_API *)(std::uint16_t txtLen, const void *txtRecord,
                                                const char *key);
using TXTRecordGetValuePtrFn = const void *(DNSSD_API *)(std::uint16_t txtLen,
                                                         const void *txtRecord, const char *key,
                                                         std::uint8_t *valueLen);
using TXTRecordGetCountFn = std::uint16_t(DNSSD_API *)(std::uint16_t txtLen, const void *txtRecord);
using TXTRecordGetItemAtIndexFn = DNSServiceErrorType(DNSSD_API *)(
    std::uint16_t txtLen, const void *txtRecord, std::uint16_t itemIndex, std::uint16_t keyBufLen,
    char *key, std::uint8_t *valueLen, const void **value);
}
