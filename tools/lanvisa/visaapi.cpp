// The VISA C API of the library: the 25 exported functions. Everything else
// in the library is hidden.

#include "tools/lanvisa/socketlink.h"
#include "tools/lanvisa/statustext.h"
#include "tools/lanvisa/visaexpression.h"
#include "tools/lanvisa/visaobjects.h"
#include "tools/lanvisa/vxi11link.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <type_traits>

#ifdef _WIN32
// visa32.dll exports exactly the functions of lanvisa.map, through the module
// definition file the build derives from it; VISA_CALL is the calling
// convention of visa/visatypes.h (__stdcall on 32-bit Windows, as VISA's).
#define LANVISA_EXPORT extern "C"
#else
// C linkage keeps the plain function names, by which a host program looks the functions up at run
// time.
#define LANVISA_EXPORT extern "C" __attribute__((visibility("default")))
#endif

namespace {

using Kind = VisaObject::Kind;

// Every handle given to a caller is an entry of this one table, shared by all threads. The typed
// find is told which Kind is expected; the untyped one returns an object of whichever kind, so its
// callers must test object->kind before they cast.
ObjectTable &table()
{
    return ObjectTable::instance();
}

// VISA string buffers hold at least 256 bytes.
void copyOut(ViChar *out, const std::string &text)
{
    // Null destinations are skipped, which makes the string outputs of the API optional. Longer
    // text is cut without notice: of 300 characters the first 255 are copied and the terminator
    // goes into out[255], the last byte of the smallest buffer allowed.
    if (out) {
        const std::size_t n = std::min<std::size_t>(text.size(), 255);
        std::memcpy(out, text.data(), n);
        out[n] = '\0';
    }
}

// True while this thread runs exception handlers: a failure inside a handler
// raises no further event.
thread_local bool inHandler = false;

// Calls the session's exception handlers for a failed operation, then hands
// the status back for the operation to return.
ViStatus raised(const std::shared_ptr<SessionObject> &session, ViSession vi, const char *operation,
                ViStatus status)
{
    // VISA errors are negative, so successes and warnings leave here. The flag belongs to the
    // thread and not to a session: inside a handler, a failure on another session raises nothing
    // either, while other threads still raise theirs.
    if (status >= VI_SUCCESS || inHandler) {
        return status;
    }
    std::vector<SessionObject::Handler> handlers;
    {
        std::lock_guard<std::mutex> lock(session->eventMutex);
        if (!session->exceptionsEnabled) {
            return status;
        }
        // The calls below work on a copy, because a handler may itself call viInstallHandler,
        // viUninstallHandler or viDisableEvent, which lock the same non-recursive mutex. The copy
        // also fixes the round: a handler that an earlier one uninstalls is still called this
        // time.
        handlers = session->handlers;
    }
    // The event handle is meant for this round of calls only. Handlers pass it to viGetAttribute
    // to learn the operation name and the status, and it is taken out of the table afterwards, so
    // they must not keep it.
    const ViEvent event = table().add(std::make_shared<EventObject>(vi, operation, status));
    inHandler = true;
    // The handler installed last is called first.
    for (auto it = handlers.rbegin(); it != handlers.rend(); ++it) {
        it->handler(vi, VI_EVENT_EXCEPTION, event, it->userHandle);
    }
    inHandler = false;
    table().take(event);
    return status;
}

// Runs an I/O operation on the session's link under its lock.
template <typename Operation>
ViStatus onLink(ViSession vi, const char *name, Operation operation)
{
    // The shared pointer keeps the session object alive until the end of the call, even if another
    // thread closes the handle meanwhile.
    const auto session = table().find<SessionObject>(vi, Kind::Session);
    if (!session) {
        return VI_ERROR_INV_OBJECT;
    }
    // Remains the result if the session was closed after the lookup but before the lock was
    // obtained.
    ViStatus status = VI_ERROR_INV_OBJECT;
    {
        // Lets one operation at a time use the link. A second caller waits here without a limit,
        // because the timeout is read afterwards and covers the operation alone. The inner scope
        // releases the lock before raised runs: a handler calling viClear or viWrite on the same
        // session would otherwise deadlock.
        std::lock_guard<std::mutex> lock(session->io);
        if (!session->closed) {
            status = operation(*session->link, session->timeoutMs.load());
        }
    }
    // A session closed under the operation has no handlers left to call.
    return session->closing ? status : raised(session, vi, name, status);
}

// viRead and viWrite: the count transferred is always written, also on failure.
template <typename Buffer, typename Transfer>
ViStatus transfer(ViSession vi, const char *name, Buffer buf, ViUInt32 count, ViUInt32 *retCount,
                  Transfer transferOnLink)
{
    // Cleared ahead of the checks, so a bad buffer or a bad session reports zero bytes as well.
    if (retCount) {
        *retCount = 0;
    }
    // A null buffer is accepted with a count of zero, and the link is still called then. The
    // refusal returns before the session is looked up, so it reaches no handler.
    if (!buf && count > 0) {
        return VI_ERROR_USER_BUF;
    }
    return onLink(vi, name, [&](InstrumentLink &link, std::uint32_t timeout) {
        // Kept apart from the status so that partial progress survives an error: if the link sets
        // done to 40 and returns VI_ERROR_TMO, the caller gets both the error and a count of 40.
        std::size_t done = 0;
        const ViStatus status = transferOnLink(link, buf, count, done, timeout);
        if (retCount) {
            *retCount = ViUInt32(done);
        }
        return status;
    });
}

// A session operation this library does not offer.
ViStatus unsupported(ViObject vi, const char *name)
{
    // Searches without a kind because viTerminate accepts any object. Only a session has handlers,
    // so the failure is raised for a session and merely returned for the other kinds.
    const auto object = table().find(vi);
    if (!object) {
        return VI_ERROR_INV_OBJECT;
    }
    if (object->kind == Kind::Session) {
        return raised(std::static_pointer_cast<SessionObject>(object), vi, name,
                      VI_ERROR_NSUP_OPER);
    }
    return VI_ERROR_NSUP_OPER;
}

// viReadAsync and viWriteAsync: no job is started, so the job id is cleared.
ViStatus unsupportedAsync(ViSession vi, const char *name, ViJobId *jobId)
{
    if (jobId) {
        *jobId = 0;
    }
    return unsupported(vi, name);
}

// The caller's pointer must fit the attribute: a ViUInt32 for the timeout, a buffer of at least
// 256 bytes for the two strings. viGetAttribute has already refused null, and an unsupported
// attribute writes nothing.
ViStatus getSessionAttribute(const SessionObject &session, ViAttr attribute, void *value)
{
    switch (attribute) {
        case VI_ATTR_TMO_VALUE:
            *static_cast<ViUInt32 *>(value) = session.timeoutMs.load();
            return VI_SUCCESS;
        case VI_ATTR_RSRC_NAME:
            copyOut(static_cast<ViChar *>(value), session.resourceName);
            return VI_SUCCESS;
        case VI_ATTR_TCPIP_ADDR:
            copyOut(static_cast<ViChar *>(value), session.address);
            return VI_SUCCESS;
        default:
            return VI_ERROR_NSUP_ATTR;
    }
}

// Answers the queries a handler makes about the event it was given. The output type again depends
// on the attribute: a string buffer, a ViStatus or a ViEventType.
ViStatus getEventAttribute(const EventObject &event, ViAttr attribute, void *value)
{
    switch (attribute) {
        case VI_ATTR_OPER_NAME:
            copyOut(static_cast<ViChar *>(value), event.operation);
            return VI_SUCCESS;
        case VI_ATTR_STATUS:
            *static_cast<ViStatus *>(value) = event.status;
            return VI_SUCCESS;
        case VI_ATTR_EVENT_TYPE:
            *static_cast<ViEventType *>(value) = VI_EVENT_EXCEPTION;
            return VI_SUCCESS;
        default:
            return VI_ERROR_NSUP_ATTR;
    }
}

// The single event type supported. VI_ALL_ENABLED_EVENTS does not count as one, so viDisableEvent
// and viDiscardEvents, which accept it too, test for it separately.
bool isExceptionEvent(ViEventType type)
{
    return type == VI_EVENT_EXCEPTION;
}

}  // namespace

// Comes first in any use of the library, since viFindRsrc, viParseRsrc and viOpen need the handle
// it returns. Each call creates its own resource manager, which holds on to the configuration it
// was created with. On failure the output stays VI_NULL.
LANVISA_EXPORT ViStatus VISA_CALL viOpenDefaultRM(ViSession *vi)
{
    if (!vi) {
        return VI_ERROR_USER_BUF;
    }
    *vi = VI_NULL;
    std::shared_ptr<const LanVisaConfig> config;
    std::string error;
    if (!LanVisaConfig::load(config, error)) {
        // A broken configuration must not look like an empty one.
        std::fprintf(stderr, "lanvisa: %s\n", error.c_str());
        return VI_ERROR_SYSTEM_ERROR;
    }
    *vi = table().add(std::make_shared<ResourceManagerObject>(std::move(config)));
    return VI_SUCCESS;
}

// Searches the entries of the configuration and sends nothing over the network, so a name found
// here may belong to an instrument that is switched off.
LANVISA_EXPORT ViStatus VISA_CALL viFindRsrc(ViSession sesn, ViConstString expr, ViFindList *vi,
                                             ViUInt32 *retCnt, ViChar *desc)
{
    // Tested only after both outputs are cleared, so every failure leaves a null list and a zero
    // count. The description buffer is left untouched on failure.
    const auto rm = table().find<ResourceManagerObject>(sesn, Kind::ResourceManager);
    if (vi) {
        *vi = VI_NULL;
    }
    if (retCnt) {
        *retCnt = 0;
    }
    if (!rm) {
        return VI_ERROR_INV_OBJECT;
    }
    VisaExpression expression;
    if (!expr || !expression.compile(expr)) {
        return VI_ERROR_INV_EXPR;
    }
    // Collected in the order of the configuration, which is also the order in which the caller
    // receives them.
    std::vector<std::string> names;
    for (const LanVisaConfig::Entry &entry : rm->config->entries) {
        if (expression.matches(entry.listedName)) {
            names.push_back(entry.listedName);
        }
    }
    if (names.empty()) {
        return VI_ERROR_RSRC_NFOUND;
    }
    // The first match is delivered at once. With three matches the count is 3, including this one.
    // The name and the count must be taken before names is moved into the find list, and without a
    // list pointer no list is created.
    copyOut(desc, names.front());
    if (retCnt) {
        *retCnt = ViUInt32(names.size());
    }
    if (vi) {
        *vi = table().add(std::make_shared<FindListObject>(sesn, std::move(names)));
    }
    return VI_SUCCESS;
}

LANVISA_EXPORT ViStatus VISA_CALL viFindNext(ViFindList vi, ViChar *desc)
{
    const auto list = table().find<FindListObject>(vi, Kind::FindList);
    if (!list) {
        return VI_ERROR_INV_OBJECT;
    }
    // The position is shared by all users of the handle, so the lock keeps two threads from
    // getting the same name. With three names and next at 2, this call delivers names[2] and sets
    // next to 3; each later call finds the end and returns VI_ERROR_RSRC_NFOUND.
    std::lock_guard<std::mutex> lock(list->mutex);
    if (list->next >= list->names.size()) {
        return VI_ERROR_RSRC_NFOUND;
    }
    copyOut(desc, list->names[list->next++]);
    return VI_SUCCESS;
}

LANVISA_EXPORT ViStatus VISA_CALL viParseRsrcEx(ViSession rmSesn, ViConstRsrc rsrcName,
                                                ViUInt16 *intfType, ViUInt16 *intfNum,
                                                ViChar *rsrcClass, ViChar *expandedUnaliasedName,
                                                ViChar *aliasIfExists)
{
    if (!table().find<ResourceManagerObject>(rmSesn, Kind::ResourceManager)) {
        return VI_ERROR_INV_OBJECT;
    }
    ResourceName name;
    if (!rsrcName || !ResourceName::parse(rsrcName, name)) {
        return VI_ERROR_INV_RSRC_NAME;
    }
    // All outputs are optional; viParseRsrc relies on this and passes null for the three strings.
    // They are written only after the name has parsed, so a failure leaves them as they were.
    if (intfType) {
        *intfType = name.interfaceType();
    }
    if (intfNum) {
        *intfNum = name.board;
    }
    copyOut(rsrcClass, name.resourceClass);
    copyOut(expandedUnaliasedName, name.expanded);
    // No alias is ever reported: the caller gets an empty string instead of an unset buffer.
    copyOut(aliasIfExists, std::string());
    return VI_SUCCESS;
}

LANVISA_EXPORT ViStatus VISA_CALL viParseRsrc(ViSession rmSesn, ViConstRsrc rsrcName,
                                              ViUInt16 *intfType, ViUInt16 *intfNum)
{
    return viParseRsrcEx(rmSesn, rsrcName, intfType, intfNum, nullptr, nullptr, nullptr);
}

LANVISA_EXPORT ViStatus VISA_CALL viOpen(ViSession sesn, ViConstRsrc rsrcName,
                                         ViAccessMode accessMode, ViUInt32 openTimeout,
                                         ViSession *vi)
{
    // Accepted in the access mode but without effect on the steps below.
    constexpr ViAccessMode LoadConfig = 4;
    if (vi) {
        *vi = VI_NULL;
    }
    const auto rm = table().find<ResourceManagerObject>(sesn, Kind::ResourceManager);
    if (!rm) {
        return VI_ERROR_INV_OBJECT;
    }
    if (!vi) {
        return VI_ERROR_USER_BUF;
    }
    // Refuses any bit outside the two allowed. VI_EXCLUSIVE_LOCK is 1 in VISA, so 0, 1, 4 and 5
    // pass, while a mode of 2, a shared lock, leaves a bit over and fails.
    if (accessMode & ~(VI_EXCLUSIVE_LOCK | LoadConfig)) {
        return VI_ERROR_INV_ACC_MODE;
    }
    ResourceName name;
    if (!rsrcName || !ResourceName::parse(rsrcName, name)) {
        return VI_ERROR_INV_RSRC_NAME;
    }
    // The reference holds through the whole open, even if another thread closes the resource
    // manager, because rm shares its ownership.
    const LanVisaConfig &config = *rm->config;
    // A well-formed name is not enough, as the configuration must supply an endpoint for it. Host,
    // port and device are taken from that endpoint and not from the caller's name. A missing
    // endpoint and a host that does not resolve give the same error.
    const ResourceName *endpoint = config.endpointFor(name);
    TcpConnection::Address address;
    if (!endpoint || !TcpConnection::resolve(endpoint->host, address)) {
        return VI_ERROR_RSRC_NFOUND;
    }
    std::unique_ptr<InstrumentLink> link;
    ViStatus status = VI_SUCCESS;
    if (endpoint->socket) {
        status = SocketLink::open(address, endpoint->port, config.connectTimeoutMs, link);
    } else {
        Vxi11Link::Options options;
        // Two time limits are at work: the configuration sets the one for connecting, and the
        // caller's openTimeout is passed on only as the wait for the device lock.
        options.portmapperPort = config.portmapperPort;
        options.connectTimeoutMs = config.connectTimeoutMs;
        options.device = endpoint->device;
        options.lockDevice = (accessMode & VI_EXCLUSIVE_LOCK) != 0;
        options.lockTimeoutMs = openTimeout;
        status = Vxi11Link::open(address, options, link);
    }
    // No session exists yet, so this failure is returned without any handler being called.
    // Warnings are not negative and go on to create the session.
    if (status < VI_SUCCESS) {
        return status;
    }
    // Records the name as the caller wrote it and the numeric address reached, which
    // viGetAttribute later returns for VI_ATTR_RSRC_NAME and VI_ATTR_TCPIP_ADDR.
    auto session =
        std::make_shared<SessionObject>(sesn, std::string(rsrcName), address.text, std::move(link));
    // Copied before the session gets its handle, so no caller can see another value. Changing the
    // resource manager's timeout later does not affect this session.
    session->timeoutMs = rm->timeoutMs.load();
    *vi = table().add(std::move(session));
    return VI_SUCCESS;
}

LANVISA_EXPORT ViStatus VISA_CALL viClose(ViObject vi)
{
    if (vi == VI_NULL) {
        return VI_WARN_NULL_OBJECT;
    }
    // Removes the objects from the table before any session is closed, so new calls no longer find
    // them. One handle can yield several objects, hence the loop. Calls already running keep their
    // own shared pointers and check session->closed once they hold the link's lock.
    const std::vector<std::shared_ptr<VisaObject>> taken = table().take(vi);
    if (taken.empty()) {
        return VI_ERROR_INV_OBJECT;
    }
    for (const auto &object : taken) {
        if (object->kind == Kind::Session) {
            // The other kinds need no closing step here; they end with their last shared pointer.
            std::static_pointer_cast<SessionObject>(object)->close();
        }
    }
    return VI_SUCCESS;
}

LANVISA_EXPORT ViStatus VISA_CALL viInstallHandler(ViSession vi, ViEventType eventType,
                                                   ViHndlr handler, ViAddr userHandle)
{
    const auto session = table().find<SessionObject>(vi, Kind::Session);
    if (!session) {
        return VI_ERROR_INV_OBJECT;
    }
    if (!isExceptionEvent(eventType)) {
        return VI_ERROR_INV_EVENT;
    }
    if (!handler) {
        return VI_ERROR_INV_HNDLR_REF;
    }
    // The same pair of function and userHandle may be installed twice and is then called twice for
    // each failure. Nothing is delivered until viEnableEvent has succeeded on the session.
    std::lock_guard<std::mutex> lock(session->eventMutex);
    session->handlers.push_back({handler, userHandle});
    return VI_SUCCESS;
}

LANVISA_EXPORT ViStatus VISA_CALL viUninstallHandler(ViSession vi, ViEventType eventType,
                                                     ViHndlr handler, ViAddr userHandle)
{
    const auto session = table().find<SessionObject>(vi, Kind::Session);
    if (!session) {
        return VI_ERROR_INV_OBJECT;
    }
    if (!isExceptionEvent(eventType)) {
        return VI_ERROR_INV_EVENT;
    }
    std::lock_guard<std::mutex> lock(session->eventMutex);
    auto &handlers = session->handlers;
    // The size before and after tells whether anything matched. A pair that was installed twice is
    // removed entirely by one call, and a null handler ignores userHandle.
    const std::size_t before = handlers.size();
    // A null handler (VI_ANY_HNDLR) removes every handler of the event.
    handlers.erase(std::remove_if(handlers.begin(), handlers.end(),
                                  [&](const SessionObject::Handler &h) {
                                      return !handler ||
                                             (h.handler == handler && h.userHandle == userHandle);
                                  }),
                   handlers.end());
    // With no handlers installed, even a null handler ends in the error. Removing the last one
    // does not clear exceptionsEnabled, so a handler installed later is active at once.
    return handlers.size() < before ? VI_SUCCESS : VI_ERROR_INV_HNDLR_REF;
}

LANVISA_EXPORT ViStatus VISA_CALL viEnableEvent(ViSession vi, ViEventType eventType,
                                                ViUInt16 mechanism, ViEventFilter context)
{
    const auto session = table().find<SessionObject>(vi, Kind::Session);
    if (!session) {
        return VI_ERROR_INV_OBJECT;
    }
    if (!isExceptionEvent(eventType)) {
        return VI_ERROR_INV_EVENT;
    }
    // Exceptions are delivered to handlers only, never queued.
    if (mechanism != VI_HNDLR) {
        return VI_ERROR_INV_MECH;
    }
    if (context != VI_NULL) {
        return VI_ERROR_INV_CONTEXT;
    }
    std::lock_guard<std::mutex> lock(session->eventMutex);
    // Fixes the order of calls: viInstallHandler first, then viEnableEvent.
    if (session->handlers.empty()) {
        return VI_ERROR_HNDLR_NINSTALLED;
    }
    const bool wasEnabled = session->exceptionsEnabled;
    session->exceptionsEnabled = true;
    // Enabling twice is harmless and reported by a positive status, so callers should test for
    // negative values and not for inequality with VI_SUCCESS.
    return wasEnabled ? VI_SUCCESS_EVENT_EN : VI_SUCCESS;
}

LANVISA_EXPORT ViStatus VISA_CALL viDisableEvent(ViSession vi, ViEventType eventType,
                                                 ViUInt16 mechanism)
{
    const auto session = table().find<SessionObject>(vi, Kind::Session);
    if (!session) {
        return VI_ERROR_INV_OBJECT;
    }
    if (!isExceptionEvent(eventType) && eventType != VI_ALL_ENABLED_EVENTS) {
        return VI_ERROR_INV_EVENT;
    }
    if (mechanism != VI_HNDLR && mechanism != VI_ALL_MECH) {
        return VI_ERROR_INV_MECH;
    }
    std::lock_guard<std::mutex> lock(session->eventMutex);
    // The handlers stay installed, so viEnableEvent alone turns delivery on again. Disabling what
    // was not enabled also succeeds.
    session->exceptionsEnabled = false;
    return VI_SUCCESS;
}

LANVISA_EXPORT ViStatus VISA_CALL viDiscardEvents(ViSession vi, ViEventType eventType,
                                                  ViUInt16 mechanism)
{
    if (!table().find<SessionObject>(vi, Kind::Session)) {
        return VI_ERROR_INV_OBJECT;
    }
    if (!isExceptionEvent(eventType) && eventType != VI_ALL_ENABLED_EVENTS) {
        return VI_ERROR_INV_EVENT;
    }
    // Accepts VI_QUEUE, unlike viEnableEvent, since discarding from a queue that holds nothing can
    // simply succeed.
    if (mechanism != VI_HNDLR && mechanism != VI_QUEUE && mechanism != VI_ALL_MECH) {
        return VI_ERROR_INV_MECH;
    }
    // Nothing is ever queued.
    return VI_SUCCESS;
}

LANVISA_EXPORT ViStatus VISA_CALL viSetAttribute(ViObject vi, ViAttr attribute,
                                                 ViAttrState attrState)
{
    const auto object = table().find(vi);
    if (!object) {
        return VI_ERROR_INV_OBJECT;
    }
    if (object->kind == Kind::ResourceManager && attribute == VI_ATTR_TMO_VALUE) {
        // Sets the default that viOpen copies into new sessions; sessions already open keep
        // theirs. The value is narrowed to 32 bits, the width of the timeout.
        std::static_pointer_cast<ResourceManagerObject>(object)->timeoutMs = ViUInt32(attrState);
        return VI_SUCCESS;
    }
    if (object->kind != Kind::Session) {
        return VI_ERROR_NSUP_ATTR;
    }
    const auto session = std::static_pointer_cast<SessionObject>(object);
    ViStatus status = VI_ERROR_NSUP_ATTR;
    if (attribute == VI_ATTR_TMO_VALUE) {
        // Takes no link lock, so it does not wait for a running operation. That operation keeps
        // the timeout it has read, and the next one uses the new value.
        session->timeoutMs = ViUInt32(attrState);
        status = VI_SUCCESS;
    } else if (attribute == VI_ATTR_RSRC_NAME || attribute == VI_ATTR_TCPIP_ADDR) {
        status = VI_ERROR_ATTR_READONLY;
    }
    // Errors go to the session's handlers; success passes through unchanged.
    return raised(session, vi, "viSetAttribute", status);
}

LANVISA_EXPORT ViStatus VISA_CALL viGetAttribute(ViObject vi, ViAttr attribute, void *attrState)
{
    const auto object = table().find(vi);
    if (!object) {
        return VI_ERROR_INV_OBJECT;
    }
    if (!attrState) {
        return VI_ERROR_USER_BUF;
    }
    // The kind decides which class the object is cast to, so a new kind needs a case of its own
    // before its attributes can be read.
    switch (object->kind) {
        case Kind::Session:
            // The attribute is read first and its status then handed to raised, so asking for an
            // unsupported attribute calls the handlers.
            return raised(std::static_pointer_cast<SessionObject>(object), vi, "viGetAttribute",
                          getSessionAttribute(static_cast<const SessionObject &>(*object),
                                              attribute, attrState));
        // Reached mainly from inside a handler, while its event is still in the table. Failures
        // are only returned, as an event has no handlers.
        case Kind::Event:
            return getEventAttribute(static_cast<const EventObject &>(*object), attribute,
                                     attrState);
        case Kind::ResourceManager:
            if (attribute == VI_ATTR_TMO_VALUE) {
                *static_cast<ViUInt32 *>(attrState) =
                    static_cast<const ResourceManagerObject &>(*object).timeoutMs.load();
                return VI_SUCCESS;
            }
            return VI_ERROR_NSUP_ATTR;
        case Kind::FindList:
            break;
    }
    return VI_ERROR_NSUP_ATTR;
}

LANVISA_EXPORT ViStatus VISA_CALL viStatusDesc(ViObject, ViStatus status, ViChar *desc)
{
    if (!desc) {
        return VI_ERROR_USER_BUF;
    }
    // The object handle is ignored, so a status can be described even after a failed
    // viOpenDefaultRM left no handle.
    const char *text = statusText(status);
    if (!text) {
        char unknown[64];
        // The cast prints a negative status by its bit pattern: -1 becomes 0xFFFFFFFF. The text is
        // 32 characters long and fits the buffer with its terminator.
        std::snprintf(unknown, sizeof unknown, "Unknown status value 0x%08X.",
                      static_cast<unsigned>(status));
        copyOut(desc, unknown);
        return VI_WARN_UNKNOWN_STATUS;
    }
    copyOut(desc, text);
    return VI_SUCCESS;
}

LANVISA_EXPORT ViStatus VISA_CALL viTerminate(ViObject vi, ViUInt16, ViJobId)
{
    return unsupported(vi, "viTerminate");
}

LANVISA_EXPORT ViStatus VISA_CALL viLock(ViSession vi, ViAccessMode lockType, ViUInt32 timeout,
                                         ViConstKeyId, ViChar *accessKey)
{
    if (accessKey) {
        // No access key is ever issued, so the buffer is emptied before the checks and reads as an
        // empty string after every outcome.
        accessKey[0] = '\0';
    }
    // A shared lock is a valid request that is not offered here, so it is refused through the
    // session's handlers. Any other unknown type is an argument error and is only returned, after
    // a bad handle has been ruled out.
    if (lockType == VI_SHARED_LOCK) {
        return unsupported(vi, "viLock");
    }
    if (lockType != VI_EXCLUSIVE_LOCK) {
        if (!table().find<SessionObject>(vi, Kind::Session)) {
            return VI_ERROR_INV_OBJECT;
        }
        return VI_ERROR_INV_LOCK_TYPE;
    }
    // The caller's timeout goes to the lock request and the session's own is left unused, hence
    // the unnamed parameter. The wait for the session's mutex in onLink comes on top of it.
    return onLink(vi, "viLock",
                  [&](InstrumentLink &link, std::uint32_t) { return link.lock(timeout); });
}

LANVISA_EXPORT ViStatus VISA_CALL viUnlock(ViSession vi)
{
    // Goes through onLink like any transfer, so unlocking waits until a running operation on the
    // session has finished.
    return onLink(vi, "viUnlock",
                  [](InstrumentLink &link, std::uint32_t) { return link.unlock(); });
}

LANVISA_EXPORT ViStatus VISA_CALL viWaitOnEvent(ViSession vi, ViEventType, ViUInt32,
                                                ViEventType *outEventType, ViEvent *outContext)
{
    if (outEventType) {
        *outEventType = 0;
    }
    if (outContext) {
        *outContext = VI_NULL;
    }
    // Exceptions go to handlers and are never queued, so waiting for one is refused at once, with
    // both outputs already cleared.
    return unsupported(vi, "viWaitOnEvent");
}

LANVISA_EXPORT ViStatus VISA_CALL viRead(ViSession vi, ViBuf buf, ViUInt32 count,
                                         ViUInt32 *retCount)
{
    // The lambda supplies only the link call. Checking the buffer, locking the session, reporting
    // the count and raising failures are shared with viWrite through transfer.
    return transfer(vi, "viRead", buf, count, retCount,
                    [](InstrumentLink &link, ViBuf data, std::size_t size, std::size_t &done,
                       std::uint32_t timeout) { return link.read(data, size, done, timeout); });
}

LANVISA_EXPORT ViStatus VISA_CALL viReadAsync(ViSession vi, ViBuf, ViUInt32, ViJobId *jobId)
{
    return unsupportedAsync(vi, "viReadAsync", jobId);
}

LANVISA_EXPORT ViStatus VISA_CALL viWrite(ViSession vi, ViConstBuf buf, ViUInt32 count,
                                          ViUInt32 *retCount)
{
    // Differs from viRead in the const buffer type, which is why transfer takes the buffer type as
    // a template parameter.
    return transfer(vi, "viWrite", buf, count, retCount,
                    [](InstrumentLink &link, ViConstBuf data, std::size_t size, std::size_t &done,
                       std::uint32_t timeout) { return link.write(data, size, done, timeout); });
}

LANVISA_EXPORT ViStatus VISA_CALL viWriteAsync(ViSession vi, ViConstBuf, ViUInt32, ViJobId *jobId)
{
    return unsupportedAsync(vi, "viWriteAsync", jobId);
}

LANVISA_EXPORT ViStatus VISA_CALL viReadSTB(ViSession vi, ViUInt16 *status)
{
    // Checked before onLink because the lambda binds a reference to *status. This refusal reaches
    // no handler.
    if (!status) {
        return VI_ERROR_USER_BUF;
    }
    return onLink(vi, "viReadSTB", [&](InstrumentLink &link, std::uint32_t timeout) {
        return link.readStb(*status, timeout);
    });
}

LANVISA_EXPORT ViStatus VISA_CALL viClear(ViSession vi)
{
    // Waits its turn behind a running read or write, so it cannot be used from another thread to
    // cut one short.
    return onLink(vi, "viClear",
                  [](InstrumentLink &link, std::uint32_t timeout) { return link.clear(timeout); });
}

// The exports keep the signatures the product binds.
static_assert(std::is_same_v<decltype(&viOpenDefaultRM), ViOpenDefaultRMFn>);
// Comparing the pointer types covers the return type, the parameters and, on 32-bit Windows, the
// calling convention. A mismatch stops the build here, whereas a host that looks functions up by
// name would get no warning. A new export needs its own line in this list.
static_assert(std::is_same_v<decltype(&viFindRsrc), ViFindRsrcFn>);
static_assert(std::is_same_v<decltype(&viFindNext), ViFindNextFn>);
static_assert(std::is_same_v<decltype(&viParseRsrc), ViParseRsrcFn>);
static_assert(std::is_same_v<decltype(&viParseRsrcEx), ViParseRsrcExFn>);
static_assert(std::is_same_v<decltype(&viOpen), ViOpenFn>);
static_assert(std::is_same_v<decltype(&viClose), ViCloseFn>);
static_assert(std::is_same_v<decltype(&viInstallHandler), ViInstallHandlerFn>);
static_assert(std::is_same_v<decltype(&viUninstallHandler), ViUninstallHandlerFn>);
static_assert(std::is_same_v<decltype(&viEnableEvent), ViEnableEventFn>);
static_assert(std::is_same_v<decltype(&viSetAttribute), ViSetAttributeFn>);
static_assert(std::is_same_v<decltype(&viGetAttribute), ViGetAttributeFn>);
static_assert(std::is_same_v<decltype(&viStatusDesc), ViStatusDescFn>);
static_assert(std::is_same_v<decltype(&viTerminate), ViTerminateFn>);
static_assert(std::is_same_v<decltype(&viLock), ViLockFn>);
static_assert(std::is_same_v<decltype(&viUnlock), ViUnlockFn>);
static_assert(std::is_same_v<decltype(&viDisableEvent), ViDisableEventFn>);
static_assert(std::is_same_v<decltype(&viDiscardEvents), ViDiscardEventsFn>);
static_assert(std::is_same_v<decltype(&viWaitOnEvent), ViWaitOnEventFn>);
static_assert(std::is_same_v<decltype(&viRead), ViReadFn>);
static_assert(std::is_same_v<decltype(&viReadAsync), ViReadAsyncFn>);
static_assert(std::is_same_v<decltype(&viWrite), ViWriteFn>);
static_assert(std::is_same_v<decltype(&viWriteAsync), ViWriteAsyncFn>);
static_assert(std::is_same_v<decltype(&viReadSTB), ViReadSTBFn>);
static_assert(std::is_same_v<decltype(&viClear), ViClearFn>);
