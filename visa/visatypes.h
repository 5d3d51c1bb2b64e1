/*
 * Fixes the binary contract between the program and a VISA library bound at run time. Functions
 * looked up by name get no check from compiler or linker, so a wrong width, parameter order or
 * calling convention here shows up only as corrupted arguments or a damaged stack. Sessions, find
 * lists and events are all aliases of one 32-bit ViObject, so the compiler accepts one in place of
 * another. Every bound function answers a signed ViStatus and hands its other results back through
 * pointers.
 */
#pragma once

// The VISA C API as the IVI Foundation's VISA specification publishes it: the
// types, the constants this system uses and the signatures of the 25 functions
// bound at run time. Plain C++ with no Qt, so the LAN VISA stand-in builds
// against the same declarations as the product.

#include <cstdint>

#if defined(_WIN32) && !defined(_WIN64)
// With __stdcall the called function removes its arguments from the stack, so on 32-bit Windows
// both sides must agree on it. A callback passed as ViHndlr needs VISA_CALL too, because there the
// library is the caller. 64-bit Windows ignores the distinction, hence the empty definition.
#define VISA_CALL __stdcall
#else
#define VISA_CALL
#endif

using ViUInt32 = std::uint32_t;
using ViInt32 = std::int32_t;
using ViUInt16 = std::uint16_t;
using ViInt16 = std::int16_t;
using ViUInt8 = std::uint8_t;
using ViChar = char;
using ViByte = unsigned char;
using ViBoolean = ViUInt16;
using ViStatus = ViInt32;
using ViObject = ViUInt32;
using ViSession = ViObject;
using ViFindList = ViObject;
using ViEvent = ViObject;
using ViAttr = ViUInt32;
using ViEventType = ViUInt32;
using ViEventFilter = ViUInt32;
using ViAccessMode = ViUInt32;
using ViJobId = ViUInt32;
using ViUInt64 = std::uint64_t;
#if defined(_WIN64) || (defined(__SIZEOF_POINTER__) && __SIZEOF_POINTER__ == 8)
using ViAttrState = ViUInt64;
#else
using ViAttrState = ViUInt32;
#endif
using ViBuf = ViByte *;
using ViConstBuf = const ViByte *;
using ViRsrc = ViChar *;
using ViConstRsrc = const ViChar *;
using ViString = ViChar *;
using ViConstString = const ViChar *;
using ViKeyId = ViChar *;
using ViConstKeyId = const ViChar *;
using ViAddr = void *;
using ViHndlr = ViStatus(VISA_CALL *)(ViSession, ViEventType, ViEvent, ViAddr);

// The sign carries the outcome: errors are negative, while zero and the positive 0x3FFF codes are
// completions or warnings. Test for failure with status < VI_SUCCESS; a test for != VI_SUCCESS
// would reject good reads.
constexpr ViStatus VI_SUCCESS = 0;
constexpr ViStatus VI_SUCCESS_EVENT_EN = 0x3FFF0002;
constexpr ViStatus VI_SUCCESS_TERM_CHAR = 0x3FFF0005;
// The read stopped because the requested count was reached, so more of the message may be waiting,
// unlike a read ended by its termination character.
constexpr ViStatus VI_SUCCESS_MAX_CNT = 0x3FFF0006;
constexpr ViStatus VI_WARN_NULL_OBJECT = 0x3FFF0082;
constexpr ViStatus VI_WARN_UNKNOWN_STATUS = 0x3FFF0085;
// The cast is needed because the literal exceeds the largest ViInt32: 0xBFFF0000 is 3221159936
// unsigned and becomes -1073807360. The codes below count up from there, so VI_ERROR_TMO, 0x15
// higher, is -1073807339.
constexpr ViStatus VI_ERROR_SYSTEM_ERROR = ViStatus(0xBFFF0000);
constexpr ViStatus VI_ERROR_INV_OBJECT = ViStatus(0xBFFF000E);
constexpr ViStatus VI_ERROR_RSRC_LOCKED = ViStatus(0xBFFF000F);
constexpr ViStatus VI_ERROR_INV_EXPR = ViStatus(0xBFFF0010);
constexpr ViStatus VI_ERROR_RSRC_NFOUND = ViStatus(0xBFFF0011);
constexpr ViStatus VI_ERROR_INV_RSRC_NAME = ViStatus(0xBFFF0012);
constexpr ViStatus VI_ERROR_INV_ACC_MODE = ViStatus(0xBFFF0013);
constexpr ViStatus VI_ERROR_TMO = ViStatus(0xBFFF0015);
constexpr ViStatus VI_ERROR_CLOSING_FAILED = ViStatus(0xBFFF0016);
constexpr ViStatus VI_ERROR_NSUP_ATTR = ViStatus(0xBFFF001D);
constexpr ViStatus VI_ERROR_NSUP_ATTR_STATE = ViStatus(0xBFFF001E);
constexpr ViStatus VI_ERROR_ATTR_READONLY = ViStatus(0xBFFF001F);
constexpr ViStatus VI_ERROR_INV_LOCK_TYPE = ViStatus(0xBFFF0020);
constexpr ViStatus VI_ERROR_INV_EVENT = ViStatus(0xBFFF0026);
constexpr ViStatus VI_ERROR_INV_MECH = ViStatus(0xBFFF0027);
constexpr ViStatus VI_ERROR_HNDLR_NINSTALLED = ViStatus(0xBFFF0028);
constexpr ViStatus VI_ERROR_INV_HNDLR_REF = ViStatus(0xBFFF0029);
constexpr ViStatus VI_ERROR_INV_CONTEXT = ViStatus(0xBFFF002A);
constexpr ViStatus VI_ERROR_IO = ViStatus(0xBFFF003E);
constexpr ViStatus VI_ERROR_INV_SETUP = ViStatus(0xBFFF003A);
constexpr ViStatus VI_ERROR_ALLOC = ViStatus(0xBFFF003C);
// Also the answer of VisaLibrary for a function the loaded library does not export, so this status
// alone does not tell that case from a refusal by the library itself.
constexpr ViStatus VI_ERROR_NSUP_OPER = ViStatus(0xBFFF0067);
constexpr ViStatus VI_ERROR_USER_BUF = ViStatus(0xBFFF0071);
constexpr ViStatus VI_ERROR_SESN_NLOCKED = ViStatus(0xBFFF009C);
constexpr ViStatus VI_ERROR_CONN_LOST = ViStatus(0xBFFF00A6);

// An integer for handles and numeric arguments. As a typed constant it does not convert to a
// pointer, so pointer parameters take nullptr.
constexpr ViUInt32 VI_NULL = 0;
constexpr ViUInt32 VI_TMO_IMMEDIATE = 0;
// A timeout of -1 converted to ViUInt32 gives exactly this value and so waits without end.
constexpr ViUInt32 VI_TMO_INFINITE = 0xFFFFFFFF;
constexpr ViAccessMode VI_NO_LOCK = 0;
constexpr ViAccessMode VI_EXCLUSIVE_LOCK = 1;
constexpr ViAccessMode VI_SHARED_LOCK = 2;
constexpr ViUInt16 VI_INTF_GPIB = 1;
constexpr ViUInt16 VI_INTF_ASRL = 4;
constexpr ViUInt16 VI_INTF_TCPIP = 6;
constexpr ViUInt16 VI_INTF_USB = 7;
// Mechanisms are bits that can be combined: VI_QUEUE | VI_HNDLR is 3.
constexpr ViUInt16 VI_HNDLR = 2;
constexpr ViUInt16 VI_QUEUE = 1;
constexpr ViUInt16 VI_ALL_MECH = 0xFFFF;

// Attributes are unsigned and need no cast. viGetAttribute writes through a void pointer, so the
// attribute decides what the caller must provide: a character buffer for a name, a ViUInt32 for
// VI_ATTR_TMO_VALUE.
constexpr ViAttr VI_ATTR_RSRC_NAME = 0xBFFF0002;
constexpr ViAttr VI_ATTR_TMO_VALUE = 0x3FFF001A;
constexpr ViAttr VI_ATTR_TCPIP_ADDR = 0xBFFF0195;
constexpr ViAttr VI_ATTR_OPER_NAME = 0xBFFF4042;
constexpr ViAttr VI_ATTR_STATUS = 0x3FFF4025;
constexpr ViAttr VI_ATTR_EVENT_TYPE = 0x3FFF4010;
constexpr ViEventType VI_EVENT_EXCEPTION = 0xBFFF200E;
// Stands for a group, not one event: a single disable or discard call with it covers whatever
// types the session has enabled.
constexpr ViEventType VI_ALL_ENABLED_EVENTS = 0x3FFF7FFF;

// Signatures of the 25 bound functions, in the order they are resolved.
extern "C" {
using ViOpenDefaultRMFn = ViStatus(VISA_CALL *)(ViSession *);
using ViFindRsrcFn = ViStatus(VISA_CALL *)(ViSession, ViConstString, ViFindList *, ViUInt32 *,
                                           ViChar *);
using ViFindNextFn = ViStatus(VISA_CALL *)(ViFindList, ViChar *);
using ViParseRsrcFn = ViStatus(VISA_CALL *)(ViSession, ViConstRsrc, ViUInt16 *, ViUInt16 *);
using ViParseRsrcExFn = ViStatus(VISA_CALL *)(ViSession, ViConstRsrc, ViUInt16 *, ViUInt16 *,
                                              ViChar *, ViChar *, ViChar *);
using ViOpenFn = ViStatus(VISA_CALL *)(ViSession, ViConstRsrc, ViAccessMode, ViUInt32, ViSession *);
using ViCloseFn = ViStatus(VISA_CALL *)(ViObject);
using ViInstallHandlerFn = ViStatus(VISA_CALL *)(ViSession, ViEventType, ViHndlr, ViAddr);
using ViUninstallHandlerFn = ViStatus(VISA_CALL *)(ViSession, ViEventType, ViHndlr, ViAddr);
using ViEnableEventFn = ViStatus(VISA_CALL *)(ViSession, ViEventType, ViUInt16, ViEventFilter);
using ViSetAttributeFn = ViStatus(VISA_CALL *)(ViObject, ViAttr, ViAttrState);
using ViGetAttributeFn = ViStatus(VISA_CALL *)(ViObject, ViAttr, void *);
using ViStatusDescFn = ViStatus(VISA_CALL *)(ViObject, ViStatus, ViChar *);
using ViTerminateFn = ViStatus(VISA_CALL *)(ViObject, ViUInt16, ViJobId);
using ViLockFn = ViStatus(VISA_CALL *)(ViSession, ViAccessMode, ViUInt32, ViConstKeyId, ViChar *);
using ViUnlockFn = ViStatus(VISA_CALL *)(ViSession);
using ViDisableEventFn = ViStatus(VISA_CALL *)(ViSession, ViEventType, ViUInt16);
using ViDiscardEventsFn = ViStatus(VISA_CALL *)(ViSession, ViEventType, ViUInt16);
using ViWaitOnEventFn = ViStatus(VISA_CALL *)(ViSession, ViEventType, ViUInt32, ViEventType *,
                                              ViEvent *);
using ViReadFn = ViStatus(VISA_CALL *)(ViSession, ViBuf, ViUInt32, ViUInt32 *);
using ViReadAsyncFn = ViStatus(VISA_CALL *)(ViSession, ViBuf, ViUInt32, ViJobId *);
using ViWriteFn = ViStatus(VISA_CALL *)(ViSession, ViConstBuf, ViUInt32, ViUInt32 *);
using ViWriteAsyncFn = ViStatus(VISA_CALL *)(ViSession, ViConstBuf, ViUInt32, ViJobId *);
using ViReadSTBFn = ViStatus(VISA_CALL *)(ViSession, ViUInt16 *);
using ViClearFn = ViStatus(VISA_CALL *)(ViSession);
}
