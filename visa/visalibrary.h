#pragma once

#include "app/runtimelibrary.h"
#include "visa/visatypes.h"

// The program's only way into VISA. The VISA library is loaded at run time so
// that the wizard starts, and can say that VISA is missing, on a PC without a
// VISA runtime. Each wrapper calls the library's function with its arguments
// unchanged and returns its status unchanged; a function the library does not
// export answers VI_ERROR_NSUP_OPER, so callers never go on with output
// arguments that were not written.
//
// A vendor's VISA always wins: the library shipped with the program (a VISA
// for LAN instruments) serves only when the one named by the build settings
// cannot be loaded.
//
// load() runs on the GUI thread before any VISA traffic; the entry points are
// written only there, once, and only read afterwards (also from worker
// threads), so the binding needs no lock.
class VisaLibrary : public RuntimeLibrary
{
public:
    // The process-wide binding for the library named by the build settings,
    // with the bundled library of the build settings as its fallback. The
    // first call needs the application object.
    static VisaLibrary *instance();

    // A binding for any library name or path that QLibrary accepts, and an
    // optional library that serves when that one cannot be loaded.
    explicit VisaLibrary(const QString &libraryName, const QString &bundledName = QString());

    ViStatus viOpenDefaultRM(ViSession *vi);
    ViStatus viFindRsrc(ViSession sesn, ViConstString expr, ViFindList *vi, ViUInt32 *retCnt,
                        ViChar *desc);
    ViStatus viFindNext(ViFindList vi, ViChar *desc);
    ViStatus viParseRsrc(ViSession rmSesn, ViConstRsrc rsrcName, ViUInt16 *intfType,
                         ViUInt16 *intfNum);
    ViStatus viParseRsrcEx(ViSession rmSesn, ViConstRsrc rsrcName, ViUInt16 *intfType,
                           ViUInt16 *intfNum, ViChar *rsrcClass, ViChar *expandedUnaliasedName,
                           ViChar *aliasIfExists);
    ViStatus viOpen(ViSession sesn, ViConstRsrc name, ViAccessMode mode, ViUInt32 timeout,
                    ViSession *vi);
    ViStatus viClose(ViObject vi);
    ViStatus viInstallHandler(ViSession vi, ViEventType eventType, ViHndlr handler,
                              ViAddr userHandle);
    ViStatus viUninstallHandler(ViSession vi, ViEventType eventType, ViHndlr handler,
                                ViAddr userHandle);
    ViStatus viEnableEvent(ViSession vi, ViEventType eventType, ViUInt16 mechanism,
                           ViEventFilter context);
    ViStatus viSetAttribute(ViObject vi, ViAttr attrName, ViAttrState attrValue);
    ViStatus viGetAttribute(ViObject vi, ViAttr attrName, void *attrValue);
    ViStatus viStatusDesc(ViObject vi, ViStatus status, ViChar *desc);
    ViStatus viTerminate(ViObject vi, ViUInt16 degree, ViJobId jobId);
    ViStatus viLock(ViSession vi, ViAccessMode lockType, ViUInt32 timeout,
                    ViConstKeyId requestedKey, ViChar *accessKey);
    ViStatus viUnlock(ViSession vi);
    ViStatus viDisableEvent(ViSession vi, ViEventType eventType, ViUInt16 mechanism);
    ViStatus viDiscardEvents(ViSession vi, ViEventType eventType, ViUInt16 mechanism);
    ViStatus viWaitOnEvent(ViSession vi, ViEventType inEventType, ViUInt32 timeout,
                           ViEventType *outEventType, ViEvent *outContext);
    ViStatus viRead(ViSession vi, ViBuf buf, ViUInt32 cnt, ViUInt32 *retCnt);
    ViStatus viReadAsync(ViSession vi, ViBuf buf, ViUInt32 cnt, ViJobId *jobId);
    ViStatus viWrite(ViSession vi, ViConstBuf buf, ViUInt32 cnt, ViUInt32 *retCnt);
    ViStatus viWriteAsync(ViSession vi, ViConstBuf buf, ViUInt32 cnt, ViJobId *jobId);
    ViStatus viReadSTB(ViSession vi, ViUInt16 *status);
    ViStatus viClear(ViSession vi);

private:
    void resolveFunctions() override;

    template <typename Fn>
    using Function = BoundFunction<Fn, ViStatus>;
    static constexpr ViStatus NotResolved = VI_ERROR_NSUP_OPER;

    Function<ViOpenDefaultRMFn> m_viOpenDefaultRM{"viOpenDefaultRM", NotResolved};
    Function<ViFindRsrcFn> m_viFindRsrc{"viFindRsrc", NotResolved};
    Function<ViFindNextFn> m_viFindNext{"viFindNext", NotResolved};
    Function<ViParseRsrcFn> m_viParseRsrc{"viParseRsrc", NotResolved};
    Function<ViParseRsrcExFn> m_viParseRsrcEx{"viParseRsrcEx", NotResolved};
    Function<ViOpenFn> m_viOpen{"viOpen", NotResolved};
    Function<ViCloseFn> m_viClose{"viClose", NotResolved};
    Function<ViInstallHandlerFn> m_viInstallHandler{"viInstallHandler", NotResolved};
    Function<ViUninstallHandlerFn> m_viUninstallHandler{"viUninstallHandler", NotResolved};
    Function<ViEnableEventFn> m_viEnableEvent{"viEnableEvent", NotResolved};
    Function<ViSetAttributeFn> m_viSetAttribute{"viSetAttribute", NotResolved};
    Function<ViGetAttributeFn> m_viGetAttribute{"viGetAttribute", NotResolved};
    Function<ViStatusDescFn> m_viStatusDesc{"viStatusDesc", NotResolved};
    Function<ViTerminateFn> m_viTerminate{"viTerminate", NotResolved};
    Function<ViLockFn> m_viLock{"viLock", NotResolved};
    Function<ViUnlockFn> m_viUnlock{"viUnlock", NotResolved};
    Function<ViDisableEventFn> m_viDisableEvent{"viDisableEvent", NotResolved};
    Function<ViDiscardEventsFn> m_viDiscardEvents{"viDiscardEvents", NotResolved};
    Function<ViWaitOnEventFn> m_viWaitOnEvent{"viWaitOnEvent", NotResolved};
    Function<ViReadFn> m_viRead{"viRead", NotResolved};
    Function<ViReadAsyncFn> m_viReadAsync{"viReadAsync", NotResolved};
    Function<ViWriteFn> m_viWrite{"viWrite", NotResolved};
    Function<ViWriteAsyncFn> m_viWriteAsync{"viWriteAsync", NotResolved};
    Function<ViReadSTBFn> m_viReadSTB{"viReadSTB", NotResolved};
    Function<ViClearFn> m_viClear{"viClear", NotResolved};
};
