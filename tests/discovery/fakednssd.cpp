// A tiny DNS-SD library for the binding tests. Every function records its
// name and arguments and returns the value the test chose, so a test sees that
// a call went through with nothing changed. Built once complete and once with
// FAKEDNSSD_WITHOUT_TXTRECORDGETITEMATINDEX, like an older Bonjour.

#include "discovery/dnssdtypes.h"
#include "tests/common/fakecallrecord.h"

#include <type_traits>

namespace {

std::intptr_t nextResult = 0;

template <typename Result, typename... Args>
Result record(const char *name, Args... args)
{
    FakeCallRecord::record(name, args...);
    if constexpr (std::is_pointer_v<Result>)
        return reinterpret_cast<Result>(nextResult);
    else
        return Result(nextResult);
}

}  // namespace

extern "C" {

// Test controls: the last call as "name arg arg ..." and the value that every
// function with a result returns (pointers as addresses).
const char *fakeDnsSdLastCall()
{
    return FakeCallRecord::lastCall().c_str();
}

void fakeDnsSdSetResult(std::intptr_t result)
{
    nextResult = result;
}

DNSServiceErrorType DNSSD_API DNSServiceGetProperty(const char *property, void *result,
                                                    std::uint32_t *size)
{
    return record<DNSServiceErrorType>("DNSServiceGetProperty", property, result, size);
}

dnssd_sock_t DNSSD_API DNSServiceRefSockFD(DNSServiceRef sdRef)
{
    return record<dnssd_sock_t>("DNSServiceRefSockFD", sdRef);
}

DNSServiceErrorType DNSSD_API DNSServiceProcessResult(DNSServiceRef sdRef)
{
    return record<DNSServiceErrorType>("DNSServiceProcessResult", sdRef);
}

void DNSSD_API DNSServiceRefDeallocate(DNSServiceRef sdRef)
{
    FakeCallRecord::record("DNSServiceRefDeallocate", sdRef);
}

DNSServiceErrorType DNSSD_API DNSServiceEnumerateDomains(DNSServiceRef *sdRef,
                                                         DNSServiceFlags flags,
                                                         std::uint32_t interfaceIndex,
                                                         DNSServiceDomainEnumReply callBack,
                                                         void *context)
{
    return record<DNSServiceErrorType>("DNSServiceEnumerateDomains", sdRef, flags, interfaceIndex,
                                       callBack, context);
}

DNSServiceErrorType DNSSD_API DNSServiceRegister(DNSServiceRef *sdRef, DNSServiceFlags flags,
                                                 std::uint32_t interfaceIndex, const char *name,
                                                 const char *regtype, const char *domain,
                                                 const char *host, std::uint16_t port,
                                                 std::uint16_t txtLen, const void *txtRecord,
                                                 DNSServiceRegisterReply callBack, void *context)
{
    return record<DNSServiceErrorType>("DNSServiceRegister", sdRef, flags, interfaceIndex, name,
                                       regtype, domain, host, port, txtLen, txtRecord, callBack,
                                       context);
}

DNSServiceErrorType DNSSD_API DNSServiceAddRecord(DNSServiceRef sdRef, DNSRecordRef *RecordRef,
                                                  DNSServiceFlags flags, std::uint16_t rrtype,
                                                  std::uint16_t rdlen, const void *rdata,
                                                  std::uint32_t ttl)
{
    return record<DNSServiceErrorType>("DNSServiceAddRecord", sdRef, RecordRef, flags, rrtype,
                                       rdlen, rdata, ttl);
}

DNSServiceErrorType DNSSD_API DNSServiceUpdateRecord(DNSServiceRef sdRef, DNSRecordRef RecordRef,
                                                     DNSServiceFlags flags, std::uint16_t rdlen,
                                                     const void *rdata, std::uint32_t ttl)
{
    return record<DNSServiceErrorType>("DNSServiceUpdateRecord", sdRef, RecordRef, flags, rdlen,
                                       rdata, ttl);
}

DNSServiceErrorType DNSSD_API DNSServiceRemoveRecord(DNSServiceRef sdRef, DNSRecordRef RecordRef,
                                                     DNSServiceFlags flags)
{
    return record<DNSServiceErrorType>("DNSServiceRemoveRecord", sdRef, RecordRef, flags);
}

DNSServiceErrorType DNSSD_API DNSServiceBrowse(DNSServiceRef *sdRef, DNSServiceFlags flags,
                                               std::uint32_t interfaceIndex, const char *regtype,
                                               const char *domain, DNSServiceBrowseReply callBack,
                                               void *context)
{
    return record<DNSServiceErrorType>("DNSServiceBrowse", sdRef, flags, interfaceIndex, regtype,
                                       domain, callBack, context);
}

DNSServiceErrorType DNSSD_API DNSServiceResolve(DNSServiceRef *sdRef, DNSServiceFlags flags,
                                                std::uint32_t interfaceIndex, const char *name,
                                                const char *regtype, const char *domain,
                                                DNSServiceResolveReply callBack, void *context)
{
    return record<DNSServiceErrorType>("DNSServiceResolve", sdRef, flags, interfaceIndex, name,
                                       regtype, domain, callBack, context);
}

DNSServiceErrorType DNSSD_API DNSServiceQueryRecord(
    DNSServiceRef *sdRef, DNSServiceFlags flags, std::uint32_t interfaceIndex, const char *fullname,
    std::uint16_t rrtype, std::uint16_t rrclass, DNSServiceQueryRecordReply callBack, void *context)
{
    return record<DNSServiceErrorType>("DNSServiceQueryRecord", sdRef, flags, interfaceIndex,
                                       fullname, rrtype, rrclass, callBack, context);
}

DNSServiceErrorType DNSSD_API DNSServiceGetAddrInfo(DNSServiceRef *sdRef, DNSServiceFlags flags,
                                                    std::uint32_t interfaceIndex,
                                                    DNSServiceProtocol protocol,
                                                    const char *hostname,
                                                    DNSServiceGetAddrInfoReply callBack,
                                                    void *context)
{
    return record<DNSServiceErrorType>("DNSServiceGetAddrInfo", sdRef, flags, interfaceIndex,
                                       protocol, hostname, callBack, context);
}

DNSServiceErrorType DNSSD_API DNSServiceCreateConnection(DNSServiceRef *sdRef)
{
    return record<DNSServiceErrorType>("DNSServiceCreateConnection", sdRef);
}

DNSServiceErrorType DNSSD_API
DNSServiceRegisterRecord(DNSServiceRef sdRef, DNSRecordRef *RecordRef, DNSServiceFlags flags,
                         std::uint32_t interfaceIndex, const char *fullname, std::uint16_t rrtype,
                         std::uint16_t rrclass, std::uint16_t rdlen, const void *rdata,
                         std::uint32_t ttl, DNSServiceRegisterRecordReply callBack, void *context)
{
    return record<DNSServiceErrorType>("DNSServiceRegisterRecord", sdRef, RecordRef, flags,
                                       interfaceIndex, fullname, rrtype, rrclass, rdlen, rdata, ttl,
                                       callBack, context);
}

DNSServiceErrorType DNSSD_API DNSServiceReconfirmRecord(DNSServiceFlags flags,
                                                        std::uint32_t interfaceIndex,
                                                        const char *fullname, std::uint16_t rrtype,
                                                        std::uint16_t rrclass, std::uint16_t rdlen,
                                                        const void *rdata)
{
    return record<DNSServiceErrorType>("DNSServiceReconfirmRecord", flags, interfaceIndex, fullname,
                                       rrtype, rrclass, rdlen, rdata);
}

DNSServiceErrorType DNSSD_API DNSServiceNATPortMappingCreate(
    DNSServiceRef *sdRef, DNSServiceFlags flags, std::uint32_t interfaceIndex,
    DNSServiceProtocol protocol, std::uint16_t internalPort, std::uint16_t externalPort,
    std::uint32_t ttl, DNSServiceNATPortMappingReply callBack, void *context)
{
    return record<DNSServiceErrorType>("DNSServiceNATPortMappingCreate", sdRef, flags,
                                       interfaceIndex, protocol, internalPort, externalPort, ttl,
                                       callBack, context);
}

DNSServiceErrorType DNSSD_API DNSServiceConstructFullName(char *fullName, const char *service,
                                                          const char *regtype, const char *domain)
{
    return record<DNSServiceErrorType>("DNSServiceConstructFullName", fullName, service, regtype,
                                       domain);
}

void DNSSD_API TXTRecordCreate(TXTRecordRef *txtRecord, std::uint16_t bufferLen, void *buffer)
{
    FakeCallRecord::record("TXTRecordCreate", txtRecord, bufferLen, buffer);
}

void DNSSD_API TXTRecordDeallocate(TXTRecordRef *txtRecord)
{
    FakeCallRecord::record("TXTRecordDeallocate", txtRecord);
}

DNSServiceErrorType DNSSD_API TXTRecordSetValue(TXTRecordRef *txtRecord, const char *key,
                                                std::uint8_t valueSize, const void *value)
{
    return record<DNSServiceErrorType>("TXTRecordSetValue", txtRecord, key, valueSize, value);
}

DNSServiceErrorType DNSSD_API TXTRecordRemoveValue(TXTRecordRef *txtRecord, const char *key)
{
    return record<DNSServiceErrorType>("TXTRecordRemoveValue", txtRecord, key);
}

std::uint16_t DNSSD_API TXTRecordGetLength(const TXTRecordRef *txtRecord)
{
    return record<std::uint16_t>("TXTRecordGetLength", txtRecord);
}

const void *DNSSD_API TXTRecordGetBytesPtr(const TXTRecordRef *txtRecord)
{
    return record<const void *>("TXTRecordGetBytesPtr", txtRecord);
}

int DNSSD_API TXTRecordContainsKey(std::uint16_t txtLen, const void *txtRecord, const char *key)
{
    return record<int>("TXTRecordContainsKey", txtLen, txtRecord, key);
}

const void *DNSSD_API TXTRecordGetValuePtr(std::uint16_t txtLen, const void *txtRecord,
                                           const char *key, std::uint8_t *valueLen)
{
    return record<const void *>("TXTRecordGetValuePtr", txtLen, txtRecord, key, valueLen);
}

std::uint16_t DNSSD_API TXTRecordGetCount(std::uint16_t txtLen, const void *txtRecord)
{
    return record<std::uint16_t>("TXTRecordGetCount", txtLen, txtRecord);
}

#ifndef FAKEDNSSD_WITHOUT_TXTRECORDGETITEMATINDEX
DNSServiceErrorType DNSSD_API TXTRecordGetItemAtIndex(std::uint16_t txtLen, const void *txtRecord,
                                                      std::uint16_t itemIndex,
                                                      std::uint16_t keyBufLen, char *key,
                                                      std::uint8_t *valueLen, const void **value)
{
    return record<DNSServiceErrorType>("TXTRecordGetItemAtIndex", txtLen, txtRecord, itemIndex,
                                       keyBufLen, key, valueLen, value);
}
#endif
}
