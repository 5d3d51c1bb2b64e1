#pragma once

// VXI-11 (TCP/IP Instrument Protocol) layouts of the core channel (program
// 0x0607AF version 1) and the abort channel (0x0607B0 version 1). Data views
// in decoded structs point into the reader's buffer.

#include "tools/oncrpc/xdrreader.h"

#include <string>

namespace oncrpc::vxi11 {

constexpr std::uint32_t CoreProgram = 0x0607AF;
constexpr std::uint32_t CoreVersion = 1;
constexpr std::uint32_t AbortProgram = 0x0607B0;
constexpr std::uint32_t AbortVersion = 1;

// Core channel procedures.
constexpr std::uint32_t ProcCreateLink = 10;
constexpr std::uint32_t ProcDeviceWrite = 11;
constexpr std::uint32_t ProcDeviceRead = 12;
constexpr std::uint32_t ProcDeviceReadStb = 13;
constexpr std::uint32_t ProcDeviceTrigger = 14;
constexpr std::uint32_t ProcDeviceClear = 15;
constexpr std::uint32_t ProcDeviceRemote = 16;
constexpr std::uint32_t ProcDeviceLocal = 17;
constexpr std::uint32_t ProcDeviceLock = 18;
constexpr std::uint32_t ProcDeviceUnlock = 19;
constexpr std::uint32_t ProcDeviceEnableSrq = 20;
constexpr std::uint32_t ProcDeviceDocmd = 22;
constexpr std::uint32_t ProcDestroyLink = 23;
constexpr std::uint32_t ProcCreateIntrChan = 25;
constexpr std::uint32_t ProcDestroyIntrChan = 26;
// Abort channel procedure.
constexpr std::uint32_t ProcDeviceAbort = 1;

// Device_Flags bits.
constexpr std::uint32_t FlagWaitLock = 1;
constexpr std::uint32_t FlagEnd = 8;
constexpr std::uint32_t FlagTermCharSet = 128;

// device_read reason bits.
constexpr std::uint32_t ReasonRequestCount = 1;
constexpr std::uint32_t ReasonTermChar = 2;
constexpr std::uint32_t ReasonEnd = 4;

// Device_ErrorCode values.
enum ErrorCode : std::int32_t {
    NoError = 0,
    SyntaxError = 1,
    DeviceNotAccessible = 3,
    InvalidLinkIdentifier = 4,
    ParameterError = 5,
    ChannelNotEstablished = 6,
    OperationNotSupported = 8,
    OutOfResources = 9,
    DeviceLockedByAnotherLink = 11,
    NoLockHeldByThisLink = 12,
    IoTimeout = 15,
    IoError = 17,
    InvalidAddress = 21,
    Abort = 23,
    ChannelAlreadyEstablished = 29,
};

// Longest device name accepted in create_link ("inst0", "gpib0,7", ...).
constexpr std::uint32_t MaxDeviceName = 256;

// create_link arguments: clientId, lockDevice, lock_timeout, device name.
struct CreateLinkParms
{
    std::int32_t clientId = 0;
    bool lockDevice = false;
    std::uint32_t lockTimeout = 0;
    std::string device;

    void encode(XdrWriter &writer) const;
    bool decode(XdrReader &reader);
};

// create_link result: error, lid, abortPort (an unsigned short on the wire as
// a full word; above 65535 fails), maxRecvSize.
struct CreateLinkResp
{
    std::int32_t error = NoError;
    std::int32_t lid = 0;
    std::uint32_t abortPort = 0;
    std::uint32_t maxRecvSize = 0;

    void encode(XdrWriter &writer) const;
    bool decode(XdrReader &reader);
};

// device_write arguments: lid, io_timeout, lock_timeout, flags, data<>.
// decode() rejects data longer than maxData (the server's maxRecvSize).
struct DeviceWriteParms
{
    std::int32_t lid = 0;
    std::uint32_t ioTimeout = 0;
    std::uint32_t lockTimeout = 0;
    std::uint32_t flags = 0;
    ByteView data;

    void encode(XdrWriter &writer) const;
    bool decode(XdrReader &reader, std::uint32_t maxData);
};

// device_write result: error, size (bytes taken).
struct DeviceWriteResp
{
    std::int32_t error = NoError;
    std::uint32_t size = 0;

    void encode(XdrWriter &writer) const;
    bool decode(XdrReader &reader);
};

// device_read arguments: lid, requestSize, io_timeout, lock_timeout, flags,
// termChar (a char sent as a full word; above 255 fails).
struct DeviceReadParms
{
    std::int32_t lid = 0;
    std::uint32_t requestSize = 0;
    std::uint32_t ioTimeout = 0;
    std::uint32_t lockTimeout = 0;
    std::uint32_t flags = 0;
    std::uint32_t termChar = 0;

    void encode(XdrWriter &writer) const;
    bool decode(XdrReader &reader);
};

// device_read result: error, reason, data<>. decode() rejects data longer than
// maxData (the client's requestSize). encodeHeader() writes everything but the
// data bytes and their padding, for servers that send a large body separately.
struct DeviceReadResp
{
    std::int32_t error = NoError;
    std::uint32_t reason = 0;
    ByteView data;

    void encode(XdrWriter &writer) const;
    void encodeHeader(XdrWriter &writer) const;
    bool decode(XdrReader &reader, std::uint32_t maxData);
};

// Device_Link: the argument of destroy_link, device_unlock and device_abort.
struct DeviceLink
{
    std::int32_t lid = 0;

    void encode(XdrWriter &writer) const;
    bool decode(XdrReader &reader);
};

// Device_Error: the result of destroy_link, device_clear, device_lock,
// device_unlock and device_abort.
struct DeviceError
{
    std::int32_t error = NoError;

    void encode(XdrWriter &writer) const;
    bool decode(XdrReader &reader);
};

// Device_GenericParms (device_clear, device_readstb): lid, flags, lock_timeout,
// io_timeout.
struct DeviceGenericParms
{
    std::int32_t lid = 0;
    std::uint32_t flags = 0;
    std::uint32_t lockTimeout = 0;
    std::uint32_t ioTimeout = 0;

    void encode(XdrWriter &writer) const;
    bool decode(XdrReader &reader);
};

// device_readstb result: error, stb (an unsigned char as a full word).
struct DeviceReadStbResp
{
    std::int32_t error = NoError;
    std::uint32_t stb = 0;

    void encode(XdrWriter &writer) const;
    bool decode(XdrReader &reader);
};

// device_lock arguments: lid, flags, lock_timeout.
struct DeviceLockParms
{
    std::int32_t lid = 0;
    std::uint32_t flags = 0;
    std::uint32_t lockTimeout = 0;

    void encode(XdrWriter &writer) const;
    bool decode(XdrReader &reader);
};

}  // namespace oncrpc::vxi11
