// A tiny DNS-SD library for the tests. Every function records its name and
// arguments and returns the value the test chose, so a test sees that a call
// went through with nothing changed. Built once complete and once with
// FAKEDNSSD_WITHOUT_TXTRECORDGETITEMATINDEX, like an older Bonjour.
//
// Switched to serving (fakeDnsSdServe), browse, resolve and address queries
// that succeed hand out working references: each has a socket pair, the
// client end is what DNSServiceRefSockFD answers, and the test scripts the
// replies. A scripted reply makes the client end readable; each
// DNSServiceProcessResult reads one and runs the operation's callback with
// it, as the DNS-SD service's replies do.

#include "discovery/dnssdtypes.h"
#include "tests/common/fakecallrecord.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

// What an operation does; a reply is played only to an operation of its kind,
// so a host named like a service gets no resolve reply.
enum class OperationKind { Browse, Resolve, Query };

// One operation handed out while serving. The subject names it for the test:
// the browsed type, the resolved service name or the queried host.
struct DNSServiceRefOpaque
{
    // Decides the real type behind callback: script() casts it back to the reply type that goes
    // with this kind, so the two must be set together.
    OperationKind kind;
    // A null subject is stored as an empty text, so lookups can compare it without a check.
    std::string subject;
    // The call that started it, as the call record shows it.
    std::string startCall;
    // Held without its type because the three kinds have different reply signatures; only script()
    // turns it back into a function pointer.
    void *callback = nullptr;
    // Passed back untouched as the last argument of each callback.
    void *context = nullptr;
    // Stays open until DNSServiceRefDeallocate closes it, even after the service end is gone.
    int clientEnd = -1;
    // Becomes -1 when the connection is dropped, which stops further scripting and a second close.
    int serviceEnd = -1;
    // Each reply runs the callback and answers DNSServiceProcessResult's code.
    std::deque<std::function<DNSServiceErrorType(DNSServiceRef)>> replies;
};

namespace {

// Wide enough to hold an address as well as an error code. It isn't used up by a call: it stays in
// force until the test sets another value.
std::intptr_t nextResult = 0;
// Read only when a browse, resolve or query starts; operations already handed out work the same
// after it is switched off.
bool serving = false;
bool withoutSocket = false;
bool insideCallback = false;
// Owns the live operations, oldest first. A reference that isn't in this list is treated as a
// plain value to record and is not dereferenced.
std::vector<DNSServiceRef> operations;

// Compares addresses only, so a test may pass a made-up reference without it being read.
bool isOperation(DNSServiceRef ref)
{
    return std::find(operations.begin(), operations.end(), ref) != operations.end();
}

// Starts an operation, or fails with the result the test chose.
template <typename Callback>
DNSServiceErrorType start(DNSServiceRef *sdRef, OperationKind kind, const char *subject,
                          Callback callback, void *context)
{
    // The call has been recorded by now, but *sdRef stays untouched and no operation is added.
    if (nextResult != 0)
        return DNSServiceErrorType(nextResult);
    auto *operation = new DNSServiceRefOpaque;
    operation->kind = kind;
    operation->subject = subject ? subject : "";
    // A function pointer fits in a void pointer on POSIX systems, which this file needs anyway for
    // its sockets.
    operation->callback = reinterpret_cast<void *>(callback);
    operation->context = context;
    // The caller must record its own call before it comes here, or this would keep the text of an
    // earlier one.
    operation->startCall = FakeCallRecord::lastCall();
    int ends[2];
    // A connected stream pair gives the client a real descriptor to poll or watch, and closing one
    // end shows up on the other as end of file.
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, ends) != 0) {
        delete operation;
        return kDNSServiceErr_NoMemory;
    }
    operation->clientEnd = ends[0];
    operation->serviceEnd = ends[1];
    // Appending keeps the list in starting order, which newest() relies on.
    operations.push_back(operation);
    *sdRef = operation;
    return kDNSServiceErr_NoError;
}

// The newest live operation about subject (of that kind when one is given),
// or null.
DNSServiceRef newest(const char *subject, const OperationKind *kind = nullptr)
{
    // Walks backwards, so when two browses of the same type are live the one started last is
    // found.
    for (auto it = operations.rbegin(); it != operations.rend(); ++it)
        if ((*it)->subject == subject && (!kind || (*it)->kind == *kind))
            return *it;
    return nullptr;
}

// Queues a reply on the newest matching operation and makes its client end readable. Callback
// isn't checked against kind: each caller must name the reply type that its kind was started with.
template <typename Callback>
int script(OperationKind kind, const char *subject,
           std::function<void(Callback, DNSServiceRef)> reply)
{
    DNSServiceRef operation = newest(subject, &kind);
    // A dropped operation is still live but can't take new replies, so it counts as not found.
    if (!operation || operation->serviceEnd < 0)
        return 0;
    // The reply is captured by value because it runs later, from DNSServiceProcessResult, when the
    // scripting call has long returned. The operation comes in as ref, so its callback and context
    // are read at that moment.
    operation->replies.push_back([reply](DNSServiceRef ref) {
        reply(reinterpret_cast<Callback>(ref->callback), ref);
        // This is the code for processing the reply, not the reply's own error code, which goes to
        // the callback. A scripted failure therefore still lets DNSServiceProcessResult succeed.
        return kDNSServiceErr_NoError;
    });
    // One byte stands for one queued reply; its value doesn't matter. With three replies scripted
    // and one processed, two bytes remain, so the client end still reports readable.
    const char signal = 1;
    return write(operation->serviceEnd, &signal, 1) == 1 ? 1 : 0;
}

// Records the call and turns nextResult into the function's own return type. Arguments are only
// recorded: nothing is written through output pointers and no callback is run.
template <typename Result, typename... Args>
Result record(const char *name, Args... args)
{
    FakeCallRecord::record(name, args...);
    // The branch must be chosen at compile time, since a reinterpret_cast to a narrower integer
    // such as std::uint16_t would not compile.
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

// The value also applies while serving: a nonzero one makes browse, resolve and query fail to
// start, and 0 lets them start again.
void fakeDnsSdSetResult(std::intptr_t result)
{
    nextResult = result;
}

// Serving on or off; live operations stay until they are deallocated.
void fakeDnsSdServe(int on)
{
    serving = on != 0;
}

// While set, DNSServiceRefSockFD answers -1 for served operations.
void fakeDnsSdWithoutSocket(int on)
{
    withoutSocket = on != 0;
}

// Lets a test find out, from code that a reply callback triggers, whether that code runs inside
// DNSServiceProcessResult or after it has returned.
int fakeDnsSdInsideCallback()
{
    return insideCallback ? 1 : 0;
}

// The call that started the newest live operation about subject; empty when
// there is none.
const char *fakeDnsSdStartCall(const char *subject)
{
    // No kind is given, so a browse, a resolve and a query about the same text compete and the
    // last one started wins.
    const DNSServiceRef operation = newest(subject);
    // The text belongs to the operation, so the pointer is good only until that operation is
    // deallocated.
    return operation ? operation->startCall.c_str() : "";
}

// The number of live operations about subject (all of them for null).
int fakeDnsSdLiveOperations(const char *subject)
{
    if (!subject)
        return int(operations.size());
    return int(std::count_if(operations.begin(), operations.end(),
                             [subject](DNSServiceRef ref) { return ref->subject == subject; }));
}

// The scripting functions answer 1 when the reply is queued on the newest
// live operation of its kind about the subject, 0 when there is none.
int fakeDnsSdBrowseReply(const char *browsedType, DNSServiceFlags flags,
                         DNSServiceErrorType errorCode, const char *serviceName,
                         const char *regtype, const char *replyDomain)
{
    // The names are copied into strings because the caller's buffers may be temporaries that are
    // gone when the reply is played. They must not be null, since std::string can't be built from
    // a null pointer.
    return script<DNSServiceBrowseReply>(
        OperationKind::Browse, browsedType,
        [=, name = std::string(serviceName), type = std::string(regtype),
         domain = std::string(replyDomain)](DNSServiceBrowseReply callback, DNSServiceRef ref) {
            // The interface index is 0. The text pointers refer to the queued reply's own strings,
            // so a callback that wants to keep them must copy them.
            callback(ref, flags, 0, errorCode, name.c_str(), type.c_str(), domain.c_str(),
                     ref->context);
        });
}

// port in host byte order; the callback gets it in network byte order.
int fakeDnsSdResolveReply(const char *serviceName, DNSServiceErrorType errorCode,
                          const char *hostTarget, std::uint16_t port)
{
    // Swaps the two bytes, which gives network order on a little-endian host. Port 5025 is 0x13A1:
    // the shifts give 0x13 and 0x13A100, together 0x13A113, and the cast keeps 0xA113, which is
    // 41235.
    const std::uint16_t networkPort = std::uint16_t((port >> 8) | (port << 8));
    return script<DNSServiceResolveReply>(
        OperationKind::Resolve, serviceName,
        [=, host = std::string(hostTarget)](DNSServiceResolveReply callback, DNSServiceRef ref) {
            // A TXT record without entries is one zero-length string, a single zero byte, hence
            // the length of 1 passed below.
            const unsigned char emptyText[1] = {0};
            // The full name is a fixed text, not built from the service name, so a test can't draw
            // conclusions from it.
            callback(ref, 0, 0, errorCode, "fullname", host.c_str(), networkPort, 1, emptyText,
                     ref->context);
        });
}

// The record type isn't matched against the one queried. If two queries for one host are live, for
// example for different address types, the reply goes to the one started last.
int fakeDnsSdQueryReply(const char *hostTarget, DNSServiceErrorType errorCode, std::uint16_t rrtype,
                        std::uint16_t rdlen, const void *rdata)
{
    // Exactly rdlen bytes are copied from here, so rdata must hold at least that many; an IPv4
    // address needs 4.
    const auto *bytes = static_cast<const unsigned char *>(rdata);
    return script<DNSServiceQueryRecordReply>(
        OperationKind::Query, hostTarget,
        [=, data = std::vector<unsigned char>(bytes, bytes + rdlen)](
            DNSServiceQueryRecordReply callback, DNSServiceRef ref) {
            // The reply is marked as an added record, carries the queried host as its name and has
            // a time to live of 120 seconds.
            callback(ref, kDNSServiceFlagsAdd, 0, errorCode, ref->subject.c_str(), rrtype,
                     kDNSServiceClass_IN, rdlen, data.data(), 120, ref->context);
        });
}

// The service closes its end, as a DNS-SD daemon that stops: the client end
// stays readable (end of file) and every DNSServiceProcessResult fails.
int fakeDnsSdDropConnection(const char *subject)
{
    // Picks the newest operation of whatever kind; older ones about the same subject keep their
    // connection.
    DNSServiceRef operation = newest(subject);
    if (!operation || operation->serviceEnd < 0)
        return 0;
    // Bytes already sent stay readable after the close, so replies scripted before the drop are
    // played first and the failures begin after them.
    close(operation->serviceEnd);
    // Marks the end as closed, so DNSServiceRefDeallocate doesn't close a descriptor number that
    // may be in use elsewhere by then.
    operation->serviceEnd = -1;
    return 1;
}

// Serving makes no difference here: result and size are recorded as addresses and not filled in.
DNSServiceErrorType DNSSD_API DNSServiceGetProperty(const char *property, void *result,
                                                    std::uint32_t *size)
{
    return record<DNSServiceErrorType>("DNSServiceGetProperty", property, result, size);
}

dnssd_sock_t DNSSD_API DNSServiceRefSockFD(DNSServiceRef sdRef)
{
    // A reference the fake didn't hand out gets the value the test chose, even while serving.
    if (!isOperation(sdRef))
        return record<dnssd_sock_t>("DNSServiceRefSockFD", sdRef);
    // Records directly instead of through record(), because the answer comes from the operation
    // and not from nextResult.
    FakeCallRecord::record("DNSServiceRefSockFD", sdRef);
    return withoutSocket ? -1 : sdRef->clientEnd;
}

// Plays at most one reply per call, so a client with several waiting must call again while the
// socket is readable.
DNSServiceErrorType DNSSD_API DNSServiceProcessResult(DNSServiceRef sdRef)
{
    if (!isOperation(sdRef))
        return record<DNSServiceErrorType>("DNSServiceProcessResult", sdRef);
    FakeCallRecord::record("DNSServiceProcessResult", sdRef);
    char signal;
    // The socket is blocking: with no reply queued and the service end still open, this read
    // waits. Callers should come here only once the client end is readable. After a drop the read
    // returns 0 and the call fails.
    if (read(sdRef->clientEnd, &signal, 1) != 1 || sdRef->replies.empty())
        return kDNSServiceErr_ServiceNotRunning;
    // Copied and removed from the queue before it runs, because the callback may deallocate sdRef
    // and the queue with it. For the same reason nothing below touches sdRef once the reply has
    // run.
    const auto reply = sdRef->replies.front();
    sdRef->replies.pop_front();
    insideCallback = true;
    const DNSServiceErrorType result = reply(sdRef);
    insideCallback = false;
    return result;
}

void DNSSD_API DNSServiceRefDeallocate(DNSServiceRef sdRef)
{
    // Recorded before the check, so a test also sees the deallocation of a reference that the fake
    // doesn't know.
    FakeCallRecord::record("DNSServiceRefDeallocate", sdRef);
    if (!isOperation(sdRef))
        return;
    // Taken off the list before it is freed, so lookups can't return a dead operation and the live
    // count drops at once.
    operations.erase(std::find(operations.begin(), operations.end(), sdRef));
    close(sdRef->clientEnd);
    if (sdRef->serviceEnd >= 0)
        close(sdRef->serviceEnd);
    // Replies still waiting are discarded with the operation and their callbacks don't run.
    delete sdRef;
}

// Not served: even in serving mode it creates no operation and leaves *sdRef as it was.
DNSServiceErrorType DNSSD_API DNSServiceEnumerateDomains(DNSServiceRef *sdRef,
                                                         DNSServiceFlags flags,
                                                         std::uint32_t interfaceIndex,
                                                         DNSServiceDomainEnumReply callBack,
                                                         void *context)
{
    return record<DNSServiceErrorType>("DNSServiceEnumerateDomains", sdRef, flags, interfaceIndex,
                                       callBack, context);
}

// The port is recorded just as it arrives, so a test sees the byte order the caller used.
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

// sdRef isn't looked up among the live operations, and *RecordRef isn't set even when the result
// is 0.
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
    // Outside serving mode the call is only recorded; *sdRef is left alone even when the chosen
    // result is 0.
    if (!serving)
        return record<DNSServiceErrorType>("DNSServiceBrowse", sdRef, flags, interfaceIndex,
                                           regtype, domain, callBack, context);
    // Must come before start(), which copies the last recorded call into the operation.
    FakeCallRecord::record("DNSServiceBrowse", sdRef, flags, interfaceIndex, regtype, domain,
                           callBack, context);
    // The browsed type is kept exactly as passed, so a reply must be scripted with the same
    // spelling: "_lxi._tcp" doesn't match "_lxi._tcp.".
    return start(sdRef, OperationKind::Browse, regtype, callBack, context);
}

DNSServiceErrorType DNSSD_API DNSServiceResolve(DNSServiceRef *sdRef, DNSServiceFlags flags,
                                                std::uint32_t interfaceIndex, const char *name,
                                                const char *regtype, const char *domain,
                                                DNSServiceResolveReply callBack, void *context)
{
    if (!serving)
        return record<DNSServiceErrorType>("DNSServiceResolve", sdRef, flags, interfaceIndex, name,
                                           regtype, domain, callBack, context);
    FakeCallRecord::record("DNSServiceResolve", sdRef, flags, interfaceIndex, name, regtype, domain,
                           callBack, context);
    // Only the service name identifies the operation. Resolves of one name under different types
    // or domains share a subject, and a reply goes to the newest.
    return start(sdRef, OperationKind::Resolve, name, callBack, context);
}

DNSServiceErrorType DNSSD_API DNSServiceQueryRecord(
    DNSServiceRef *sdRef, DNSServiceFlags flags, std::uint32_t interfaceIndex, const char *fullname,
    std::uint16_t rrtype, std::uint16_t rrclass, DNSServiceQueryRecordReply callBack, void *context)
{
    if (!serving)
        return record<DNSServiceErrorType>("DNSServiceQueryRecord", sdRef, flags, interfaceIndex,
                                           fullname, rrtype, rrclass, callBack, context);
    FakeCallRecord::record("DNSServiceQueryRecord", sdRef, flags, interfaceIndex, fullname, rrtype,
                           rrclass, callBack, context);
    // The subject is the host name alone; record type and class appear only in the recorded call.
    return start(sdRef, OperationKind::Query, fullname, callBack, context);
}

// Address lookups through this function get no scripted replies; only those made with
// DNSServiceQueryRecord do.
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

// The callback is recorded but not run, so a test sees only that the registration was passed on.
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

// The fullName buffer isn't written, so its contents after the call are whatever the caller put
// there.
DNSServiceErrorType DNSSD_API DNSServiceConstructFullName(char *fullName, const char *service,
                                                          const char *regtype, const char *domain)
{
    return record<DNSServiceErrorType>("DNSServiceConstructFullName", fullName, service, regtype,
                                       domain);
}

// Has no result, so it records directly and nextResult plays no part; txtRecord isn't initialised
// either.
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

// The chosen result is cut to 16 bits: 65537 would come back as 1.
std::uint16_t DNSSD_API TXTRecordGetLength(const TXTRecordRef *txtRecord)
{
    return record<std::uint16_t>("TXTRecordGetLength", txtRecord);
}

// Returns the chosen number as an address. It can be compared, but reading through it needs a
// result set from a real pointer.
const void *DNSSD_API TXTRecordGetBytesPtr(const TXTRecordRef *txtRecord)
{
    return record<const void *>("TXTRecordGetBytesPtr", txtRecord);
}

int DNSSD_API TXTRecordContainsKey(std::uint16_t txtLen, const void *txtRecord, const char *key)
{
    return record<int>("TXTRecordContainsKey", txtLen, txtRecord, key);
}

// *valueLen isn't set, so a caller can't take a length from it.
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
// With the macro defined the symbol is absent from the built library, so looking it up by name
// fails while the other functions are still found.
DNSServiceErrorType DNSSD_API TXTRecordGetItemAtIndex(std::uint16_t txtLen, const void *txtRecord,
                                                      std::uint16_t itemIndex,
                                                      std::uint16_t keyBufLen, char *key,
                                                      std::uint8_t *valueLen, const void **value)
{
    // Neither key nor the value outputs are filled in, even when the chosen result means success.
    return record<DNSServiceErrorType>("TXTRecordGetItemAtIndex", txtLen, txtRecord, itemIndex,
                                       keyBufLen, key, valueLen, value);
}
#endif
}
