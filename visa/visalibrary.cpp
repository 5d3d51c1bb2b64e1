/*
 * Forwards VISA calls to function pointers that are filled in at run time, through one object
 * shared by the whole process. The first use of instance() builds that object from a configured
 * library name and an optional bundled path, both handed to the RuntimeLibrary base.
 * resolveFunctions() passes the pointer members to the base's resolve(). Each wrapper then gives
 * its own pointer and its unchanged arguments to the base's call() and returns the resulting
 * ViStatus, so checking arguments and status is left to the caller.
 */
#include "visa/visalibrary.h"

#include <tarvikconfig.h>

#include <QCoreApplication>
#include <QDir>

namespace {

// The LAN VISA library shipped with the program, if this build ships one; a
// relative setting is taken from the program's folder, so the package works
// under any prefix.
QString bundledVisaLibrary()
{
    const QString setting = QString::fromUtf8(TarvikConfig::BundledVisaLibrary);
    // Without this early return an empty setting would yield the program's folder itself as a
    // library path.
    if (setting.isEmpty())
        return QString();
    // filePath() leaves an absolute setting as it is. With the program in /opt/app/bin,
    // "../lib/libvisa.so" becomes /opt/app/lib/libvisa.so. cleanPath() only edits the text and
    // does not check that the file exists. applicationDirPath() needs the application object, so
    // that must exist before the first instance() call.
    return QDir::cleanPath(QDir(QCoreApplication::applicationDirPath()).filePath(setting));
}

}  // namespace

VisaLibrary *VisaLibrary::instance()
{
    // Initialised once, even when several threads arrive together; later calls skip both
    // arguments. The function keeps ownership, so callers must not delete the pointer they get.
    static VisaLibrary library(QString::fromUtf8(TarvikConfig::VisaLibraryName),
                               bundledVisaLibrary());
    return &library;
}

VisaLibrary::VisaLibrary(const QString &libraryName, const QString &bundledName)
    : RuntimeLibrary(QStringLiteral("VISA"), libraryName, bundledName)
{
}

// A new wrapper needs its pointer listed here as well, since its call() goes through that member.
void VisaLibrary::resolveFunctions()
{
    resolve(m_viOpenDefaultRM);
    resolve(m_viFindRsrc);
    resolve(m_viFindNext);
    resolve(m_viParseRsrc);
    resolve(m_viParseRsrcEx);
    resolve(m_viOpen);
    resolve(m_viClose);
    resolve(m_viInstallHandler);
    resolve(m_viUninstallHandler);
    resolve(m_viEnableEvent);
    resolve(m_viSetAttribute);
    resolve(m_viGetAttribute);
    resolve(m_viStatusDesc);
    resolve(m_viTerminate);
    resolve(m_viLock);
    resolve(m_viUnlock);
    resolve(m_viDisableEvent);
    resolve(m_viDiscardEvents);
    resolve(m_viWaitOnEvent);
    resolve(m_viRead);
    resolve(m_viReadAsync);
    resolve(m_viWrite);
    resolve(m_viWriteAsync);
    resolve(m_viReadSTB);
    resolve(m_viClear);
}

ViStatus VisaLibrary::viOpenDefaultRM(ViSession *vi)
{
    return call(m_viOpenDefaultRM, vi);
}

// On success desc already holds the first match and retCnt counts it too: with a count of 3,
// viFindNext is called twice more. The find list stays open until it is passed to viClose.
ViStatus VisaLibrary::viFindRsrc(ViSession sesn, ViConstString expr, ViFindList *vi,
                                 ViUInt32 *retCnt, ViChar *desc)
{
    return call(m_viFindRsrc, sesn, expr, vi, retCnt, desc);
}

ViStatus VisaLibrary::viFindNext(ViFindList vi, ViChar *desc)
{
    return call(m_viFindNext, vi, desc);
}

ViStatus VisaLibrary::viParseRsrc(ViSession rmSesn, ViConstRsrc rsrcName, ViUInt16 *intfType,
                                  ViUInt16 *intfNum)
{
    return call(m_viParseRsrc, rmSesn, rsrcName, intfType, intfNum);
}

ViStatus VisaLibrary::viParseRsrcEx(ViSession rmSesn, ViConstRsrc rsrcName, ViUInt16 *intfType,
                                    ViUInt16 *intfNum, ViChar *rsrcClass,
                                    ViChar *expandedUnaliasedName, ViChar *aliasIfExists)
{
    return call(m_viParseRsrcEx, rmSesn, rsrcName, intfType, intfNum, rsrcClass,
                expandedUnaliasedName, aliasIfExists);
}

ViStatus VisaLibrary::viOpen(ViSession sesn, ViConstRsrc name, ViAccessMode mode, ViUInt32 timeout,
                             ViSession *vi)
{
    return call(m_viOpen, sesn, name, mode, timeout, vi);
}

ViStatus VisaLibrary::viClose(ViObject vi)
{
    return call(m_viClose, vi);
}

ViStatus VisaLibrary::viInstallHandler(ViSession vi, ViEventType eventType, ViHndlr handler,
                                       ViAddr userHandle)
{
    return call(m_viInstallHandler, vi, eventType, handler, userHandle);
}

// Handler and userHandle must be the same pair that was given to viInstallHandler, or the
// installed handler is not matched.
ViStatus VisaLibrary::viUninstallHandler(ViSession vi, ViEventType eventType, ViHndlr handler,
                                         ViAddr userHandle)
{
    return call(m_viUninstallHandler, vi, eventType, handler, userHandle);
}

ViStatus VisaLibrary::viEnableEvent(ViSession vi, ViEventType eventType, ViUInt16 mechanism,
                                    ViEventFilter context)
{
    return call(m_viEnableEvent, vi, eventType, mechanism, context);
}

ViStatus VisaLibrary::viSetAttribute(ViObject vi, ViAttr attrName, ViAttrState attrValue)
{
    return call(m_viSetAttribute, vi, attrName, attrValue);
}

// attrValue is untyped, so the caller must point it at a variable of the attribute's own type; a
// smaller one would be overrun.
ViStatus VisaLibrary::viGetAttribute(ViObject vi, ViAttr attrName, void *attrValue)
{
    return call(m_viGetAttribute, vi, attrName, attrValue);
}

ViStatus VisaLibrary::viStatusDesc(ViObject vi, ViStatus status, ViChar *desc)
{
    return call(m_viStatusDesc, vi, status, desc);
}

ViStatus VisaLibrary::viTerminate(ViObject vi, ViUInt16 degree, ViJobId jobId)
{
    return call(m_viTerminate, vi, degree, jobId);
}

ViStatus VisaLibrary::viLock(ViSession vi, ViAccessMode lockType, ViUInt32 timeout,
                             ViConstKeyId requestedKey, ViChar *accessKey)
{
    return call(m_viLock, vi, lockType, timeout, requestedKey, accessKey);
}

ViStatus VisaLibrary::viUnlock(ViSession vi)
{
    return call(m_viUnlock, vi);
}

ViStatus VisaLibrary::viDisableEvent(ViSession vi, ViEventType eventType, ViUInt16 mechanism)
{
    return call(m_viDisableEvent, vi, eventType, mechanism);
}

ViStatus VisaLibrary::viDiscardEvents(ViSession vi, ViEventType eventType, ViUInt16 mechanism)
{
    return call(m_viDiscardEvents, vi, eventType, mechanism);
}

ViStatus VisaLibrary::viWaitOnEvent(ViSession vi, ViEventType inEventType, ViUInt32 timeout,
                                    ViEventType *outEventType, ViEvent *outContext)
{
    return call(m_viWaitOnEvent, vi, inEventType, timeout, outEventType, outContext);
}

// The bytes are not null-terminated; only the first retCnt of them are valid.
ViStatus VisaLibrary::viRead(ViSession vi, ViBuf buf, ViUInt32 cnt, ViUInt32 *retCnt)
{
    return call(m_viRead, vi, buf, cnt, retCnt);
}

// Returns before the transfer ends, so buf must stay alive until the job completes or is
// terminated.
ViStatus VisaLibrary::viReadAsync(ViSession vi, ViBuf buf, ViUInt32 cnt, ViJobId *jobId)
{
    return call(m_viReadAsync, vi, buf, cnt, jobId);
}

ViStatus VisaLibrary::viWrite(ViSession vi, ViConstBuf buf, ViUInt32 cnt, ViUInt32 *retCnt)
{
    return call(m_viWrite, vi, buf, cnt, retCnt);
}

ViStatus VisaLibrary::viWriteAsync(ViSession vi, ViConstBuf buf, ViUInt32 cnt, ViJobId *jobId)
{
    return call(m_viWriteAsync, vi, buf, cnt, jobId);
}

ViStatus VisaLibrary::viReadSTB(ViSession vi, ViUInt16 *status)
{
    return call(m_viReadSTB, vi, status);
}

ViStatus VisaLibrary::viClear(ViSession vi)
{
    return call(m_viClear, vi);
}
