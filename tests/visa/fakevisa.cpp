// A tiny VISA library for the binding tests. Every function records its name
// and arguments and returns the status the test chose, so a test sees that a
// call went through with nothing changed. Built once complete and once with
// FAKEVISA_WITHOUT_VIREADSTB, like an older runtime that lacks viReadSTB.

#include "tests/common/fakecallrecord.h"
#include "visa/visatypes.h"

namespace {

// Holds for every later call until a test sets another, so a failure chosen in one test must be
// reset before the next.
ViStatus nextStatus = VI_SUCCESS;

// The one path behind all VISA entry points below. It never writes through a pointer argument, so
// a caller's output variables keep what they held before the call, even when the status is
// VI_SUCCESS.
template <typename... Args>
ViStatus record(const char *name, Args... args)
{
    FakeCallRecord::record(name, args...);
    return nextStatus;
}

}  // namespace

extern "C" {

// Test controls: the last call as "name arg arg ..." (pointers as numbers,
// input strings as text) and the status that every function returns.
const char *fakeVisaLastCall()
{
    // Read or copy the text before the next VISA call, which replaces the record.
    return FakeCallRecord::lastCall().c_str();
}

// Leaves the record alone, so the last call can still be read afterwards.
void fakeVisaSetStatus(ViStatus status)
{
    nextStatus = status;
}

// C linkage keeps the exported name plain, so a binding can look it up by that name. The name
// string given to record() must match the function, as tests tell calls apart by it.
ViStatus VISA_CALL viOpenDefaultRM(ViSession *vi)
{
    return record("viOpenDefaultRM", vi);
}

// Finds nothing: the count and the description stay as the caller set them, so a caller that reads
// them must initialise them first.
ViStatus VISA_CALL viFindRsrc(ViSession sesn, ViConstString expr, ViFindList *vi, ViUInt32 *retCnt,
                              ViChar *desc)
{
    return record("viFindRsrc", sesn, expr, vi, retCnt, desc);
}

ViStatus VISA_CALL viFindNext(ViFindList vi, ViChar *desc)
{
    return record("viFindNext", vi, desc);
}

ViStatus VISA_CALL viParseRsrc(ViSession rmSesn, ViConstRsrc rsrcName, ViUInt16 *intfType,
                               ViUInt16 *intfNum)
{
    return record("viParseRsrc", rmSesn, rsrcName, intfType, intfNum);
}

ViStatus VISA_CALL viParseRsrcEx(ViSession rmSesn, ViConstRsrc rsrcName, ViUInt16 *intfType,
                                 ViUInt16 *intfNum, ViChar *rsrcClass, ViChar *expanded,
                                 ViChar *alias)
{
    return record("viParseRsrcEx", rmSesn, rsrcName, intfType, intfNum, rsrcClass, expanded, alias);
}

// Opens no session. The arguments are recorded in the order of the signature, so two swapped ones
// of the same type, such as mode and timeout, show up in the text.
ViStatus VISA_CALL viOpen(ViSession sesn, ViConstRsrc name, ViAccessMode mode, ViUInt32 timeout,
                          ViSession *vi)
{
    return record("viOpen", sesn, name, mode, timeout, vi);
}

// No handles are tracked, so closing twice or closing an unknown handle returns the chosen status
// as well.
ViStatus VISA_CALL viClose(ViObject vi)
{
    return record("viClose", vi);
}

// The handler is recorded but not kept, and nothing here ever calls it.
ViStatus VISA_CALL viInstallHandler(ViSession vi, ViEventType eventType, ViHndlr handler,
                                    ViAddr userHandle)
{
    return record("viInstallHandler", vi, eventType, handler, userHandle);
}

ViStatus VISA_CALL viUninstallHandler(ViSession vi, ViEventType eventType, ViHndlr handler,
                                      ViAddr userHandle)
{
    return record("viUninstallHandler", vi, eventType, handler, userHandle);
}

ViStatus VISA_CALL viEnableEvent(ViSession vi, ViEventType eventType, ViUInt16 mechanism,
                                 ViEventFilter context)
{
    return record("viEnableEvent", vi, eventType, mechanism, context);
}

// The value is not stored, so a later viGetAttribute does not return it.
ViStatus VISA_CALL viSetAttribute(ViObject vi, ViAttr attrName, ViAttrState attrValue)
{
    return record("viSetAttribute", vi, attrName, attrValue);
}

ViStatus VISA_CALL viGetAttribute(ViObject vi, ViAttr attrName, void *attrValue)
{
    return record("viGetAttribute", vi, attrName, attrValue);
}

// The status argument is only recorded; the return value is still the one the test chose, and no
// text goes into desc.
ViStatus VISA_CALL viStatusDesc(ViObject vi, ViStatus status, ViChar *desc)
{
    return record("viStatusDesc", vi, status, desc);
}

ViStatus VISA_CALL viTerminate(ViObject vi, ViUInt16 degree, ViJobId jobId)
{
    return record("viTerminate", vi, degree, jobId);
}

ViStatus VISA_CALL viLock(ViSession vi, ViAccessMode lockType, ViUInt32 timeout,
                          ViConstKeyId requestedKey, ViChar *accessKey)
{
    return record("viLock", vi, lockType, timeout, requestedKey, accessKey);
}

ViStatus VISA_CALL viUnlock(ViSession vi)
{
    return record("viUnlock", vi);
}

ViStatus VISA_CALL viDisableEvent(ViSession vi, ViEventType eventType, ViUInt16 mechanism)
{
    return record("viDisableEvent", vi, eventType, mechanism);
}

ViStatus VISA_CALL viDiscardEvents(ViSession vi, ViEventType eventType, ViUInt16 mechanism)
{
    return record("viDiscardEvents", vi, eventType, mechanism);
}

// Returns at once whatever the timeout, and delivers no event.
ViStatus VISA_CALL viWaitOnEvent(ViSession vi, ViEventType inEventType, ViUInt32 timeout,
                                 ViEventType *outEventType, ViEvent *outContext)
{
    return record("viWaitOnEvent", vi, inEventType, timeout, outEventType, outContext);
}

// Puts no bytes in the buffer and leaves retCnt alone; the test can check only that both pointers
// and the size arrived.
ViStatus VISA_CALL viRead(ViSession vi, ViBuf buf, ViUInt32 cnt, ViUInt32 *retCnt)
{
    return record("viRead", vi, buf, cnt, retCnt);
}

// Starts no job and sets no job id, so no completion event follows.
ViStatus VISA_CALL viReadAsync(ViSession vi, ViBuf buf, ViUInt32 cnt, ViJobId *jobId)
{
    return record("viReadAsync", vi, buf, cnt, jobId);
}

ViStatus VISA_CALL viWrite(ViSession vi, ViConstBuf buf, ViUInt32 cnt, ViUInt32 *retCnt)
{
    return record("viWrite", vi, buf, cnt, retCnt);
}

ViStatus VISA_CALL viWriteAsync(ViSession vi, ViConstBuf buf, ViUInt32 cnt, ViJobId *jobId)
{
    return record("viWriteAsync", vi, buf, cnt, jobId);
}

#ifndef FAKEVISA_WITHOUT_VIREADSTB
// Left out of the second build entirely, so that looking up the symbol fails there, while every
// other function still resolves.
ViStatus VISA_CALL viReadSTB(ViSession vi, ViUInt16 *status)
{
    return record("viReadSTB", vi, status);
}
#endif

ViStatus VISA_CALL viClear(ViSession vi)
{
    return record("viClear", vi);
}
}
