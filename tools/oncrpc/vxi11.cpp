/*
 * Maps each VXI-11 argument and result struct to its XDR fields, one encode and decode pair per
 * struct. Each pair must list the fields in the same order, since nothing on the wire names them.
 * The decoders chain their reads with &&, so the first failure ends the chain, and fields read
 * before it keep their new values. These bodies follow an RPC header in the same record.
 */
#include "tools/oncrpc/vxi11.h"

namespace oncrpc::vxi11 {

void CreateLinkParms::encode(XdrWriter &writer) const
{
    writer.putInt32(clientId);
    writer.putBool(lockDevice);
    writer.putUint32(lockTimeout);
    writer.putString(device);
}

// The name's length is checked against MaxDeviceName before the string is filled, so a longer name
// leaves device as it was.
bool CreateLinkParms::decode(XdrReader &reader)
{
    return reader.getInt32(clientId) && reader.getBool(lockDevice) &&
           reader.getUint32(lockTimeout) && reader.getString(device, MaxDeviceName);
}

void CreateLinkResp::encode(XdrWriter &writer) const
{
    writer.putInt32(error);
    writer.putInt32(lid);
    writer.putUint32(abortPort);
    writer.putUint32(maxRecvSize);
}

bool CreateLinkResp::decode(XdrReader &reader)
{
    // fail() returns false, so a port of 65536 both ends the chain and marks the reader failed;
    // maxRecvSize is then not read.
    return reader.getInt32(error) && reader.getInt32(lid) && reader.getUint32(abortPort) &&
           (abortPort <= 0xFFFF || reader.fail()) && reader.getUint32(maxRecvSize);
}

void DeviceWriteParms::encode(XdrWriter &writer) const
{
    writer.putInt32(lid);
    writer.putUint32(ioTimeout);
    writer.putUint32(lockTimeout);
    writer.putUint32(flags);
    writer.putOpaque(data);
}

// data is a view, not a copy, so the record must stay in place until the bytes have been used.
bool DeviceWriteParms::decode(XdrReader &reader, std::uint32_t maxData)
{
    return reader.getInt32(lid) && reader.getUint32(ioTimeout) && reader.getUint32(lockTimeout) &&
           reader.getUint32(flags) && reader.getOpaque(data, maxData);
}

void DeviceWriteResp::encode(XdrWriter &writer) const
{
    writer.putInt32(error);
    writer.putUint32(size);
}

bool DeviceWriteResp::decode(XdrReader &reader)
{
    return reader.getInt32(error) && reader.getUint32(size);
}

void DeviceReadParms::encode(XdrWriter &writer) const
{
    writer.putInt32(lid);
    writer.putUint32(requestSize);
    writer.putUint32(ioTimeout);
    writer.putUint32(lockTimeout);
    writer.putUint32(flags);
    writer.putUint32(termChar);
}

// termChar is range-checked even when flags lacks FlagTermCharSet.
bool DeviceReadParms::decode(XdrReader &reader)
{
    return reader.getInt32(lid) && reader.getUint32(requestSize) && reader.getUint32(ioTimeout) &&
           reader.getUint32(lockTimeout) && reader.getUint32(flags) && reader.getUint32(termChar) &&
           (termChar <= 0xFF || reader.fail());
}

void DeviceReadResp::encode(XdrWriter &writer) const
{
    writer.putInt32(error);
    writer.putUint32(reason);
    writer.putOpaque(data);
}

// For 5 data bytes this writes 12 bytes, the last word being 5. The caller then sends the 5 bytes
// and 3 of padding, and passes 8 to endRecord() so the record length covers them.
void DeviceReadResp::encodeHeader(XdrWriter &writer) const
{
    writer.putInt32(error);
    writer.putUint32(reason);
    writer.putOpaqueLength(static_cast<std::uint32_t>(data.size));
}

bool DeviceReadResp::decode(XdrReader &reader, std::uint32_t maxData)
{
    return reader.getInt32(error) && reader.getUint32(reason) && reader.getOpaque(data, maxData);
}

void DeviceLink::encode(XdrWriter &writer) const
{
    writer.putInt32(lid);
}

bool DeviceLink::decode(XdrReader &reader)
{
    return reader.getInt32(lid);
}

void DeviceError::encode(XdrWriter &writer) const
{
    writer.putInt32(error);
}

bool DeviceError::decode(XdrReader &reader)
{
    return reader.getInt32(error);
}

// The order differs from DeviceWriteParms, where ioTimeout comes first and flags last. All three
// are plain words, so a swap would still decode, but into the wrong fields.
void DeviceGenericParms::encode(XdrWriter &writer) const
{
    writer.putInt32(lid);
    writer.putUint32(flags);
    writer.putUint32(lockTimeout);
    writer.putUint32(ioTimeout);
}

bool DeviceGenericParms::decode(XdrReader &reader)
{
    return reader.getInt32(lid) && reader.getUint32(flags) && reader.getUint32(lockTimeout) &&
           reader.getUint32(ioTimeout);
}

void DeviceReadStbResp::encode(XdrWriter &writer) const
{
    writer.putInt32(error);
    writer.putUint32(stb);
}

bool DeviceReadStbResp::decode(XdrReader &reader)
{
    return reader.getInt32(error) && reader.getUint32(stb) && (stb <= 0xFF || reader.fail());
}

// Three words, 12 bytes in all: unlike the generic parameters there is no ioTimeout.
void DeviceLockParms::encode(XdrWriter &writer) const
{
    writer.putInt32(lid);
    writer.putUint32(flags);
    writer.putUint32(lockTimeout);
}

bool DeviceLockParms::decode(XdrReader &reader)
{
    return reader.getInt32(lid) && reader.getUint32(flags) && reader.getUint32(lockTimeout);
}

}  // namespace oncrpc::vxi11
