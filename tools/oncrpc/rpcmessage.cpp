/*
 * Writes and reads the headers that open an RPC record, as a sequence of big-endian 32-bit words.
 * Encoding appends to an XdrWriter, and the caller appends the body after it. Decoding takes the
 * words from an XdrReader in the same order and leaves it at the first body byte. A wrong message
 * type or an unknown status marks the reader failed, just as truncated data does, so the result
 * and the reader's ok() agree.
 */
#include "tools/oncrpc/rpcmessage.h"

namespace oncrpc {

namespace {

// The values repeat because position tells them apart: the second word is the message type, and
// the third word of a reply is its status.
constexpr std::uint32_t MsgCall = 0;
constexpr std::uint32_t MsgReply = 1;
constexpr std::uint32_t MsgAccepted = 0;
constexpr std::uint32_t MsgDenied = 1;
constexpr std::uint32_t AuthNull = 0;

// Takes eight bytes: the flavour word and a body length of zero, which needs no padding.
void putNullAuth(XdrWriter &writer)
{
    writer.putUint32(AuthNull);
    writer.putUint32(0);
}

// The flavour is read only to get past it. A body of 5 bytes moves the reader by 4 + 4 + 8 bytes,
// padding included, and a length of 401 fails.
bool skipAuth(XdrReader &reader)
{
    std::uint32_t flavour = 0;
    return reader.getUint32(flavour) && reader.skipOpaque(MaxAuthBody);
}

}  // namespace

// Ten words, so the procedure's arguments start 40 bytes after the xid.
void CallHeader::encode(XdrWriter &writer) const
{
    writer.putUint32(xid);
    writer.putUint32(MsgCall);
    writer.putUint32(rpcVersion);
    writer.putUint32(program);
    writer.putUint32(version);
    writer.putUint32(procedure);
    putNullAuth(writer);
    putNullAuth(writer);
}

bool CallHeader::decode(XdrReader &reader)
{
    std::uint32_t type = 0;
    // A wrong type is read without error, so fail() is needed to make ok() false as well.
    if (!reader.getUint32(xid) || !reader.getUint32(type) || type != MsgCall) {
        return reader.fail();
    }
    return reader.getUint32(rpcVersion) && reader.getUint32(program) && reader.getUint32(version) &&
           reader.getUint32(procedure) && skipAuth(reader) && skipAuth(reader);
}

void ReplyHeader::encode(XdrWriter &writer) const
{
    writer.putUint32(xid);
    writer.putUint32(MsgReply);
    if (!accepted) {
        writer.putUint32(MsgDenied);
        writer.putUint32(static_cast<std::uint32_t>(rejectStat));
        if (rejectStat == RejectStat::RpcMismatch) {
            writer.putUint32(low);
            writer.putUint32(high);
        } else {
            writer.putUint32(authStat);
        }
        return;
    }
    writer.putUint32(MsgAccepted);
    putNullAuth(writer);
    writer.putUint32(static_cast<std::uint32_t>(acceptStat));
    if (acceptStat == AcceptStat::ProgMismatch) {
        writer.putUint32(low);
        writer.putUint32(high);
    }
}

bool ReplyHeader::decode(XdrReader &reader)
{
    std::uint32_t type = 0;
    std::uint32_t replyStat = 0;
    if (!reader.getUint32(xid) || !reader.getUint32(type) || type != MsgReply ||
        !reader.getUint32(replyStat)) {
        return reader.fail();
    }
    std::uint32_t stat = 0;
    if (replyStat == MsgDenied) {
        accepted = false;
        if (!reader.getUint32(stat)) {
            return false;
        }
        if (stat == static_cast<std::uint32_t>(RejectStat::RpcMismatch)) {
            rejectStat = RejectStat::RpcMismatch;
            return reader.getUint32(low) && reader.getUint32(high);
        }
        // The two rejections have different tails, so a status outside them leaves no known layout
        // to read on.
        if (stat == static_cast<std::uint32_t>(RejectStat::AuthError)) {
            rejectStat = RejectStat::AuthError;
            return reader.getUint32(authStat);
        }
        return reader.fail();
    }
    // The range is checked before the cast, so acceptStat holds only named values: 5 becomes
    // SystemErr, 6 fails.
    if (replyStat != MsgAccepted || !skipAuth(reader) || !reader.getUint32(stat) ||
        stat > static_cast<std::uint32_t>(AcceptStat::SystemErr)) {
        return reader.fail();
    }
    accepted = true;
    acceptStat = static_cast<AcceptStat>(stat);
    if (acceptStat == AcceptStat::ProgMismatch) {
        return reader.getUint32(low) && reader.getUint32(high);
    }
    return true;
}

ReplyHeader ReplyHeader::acceptedWith(std::uint32_t xid, AcceptStat stat)
{
    ReplyHeader header;
    header.xid = xid;
    header.acceptStat = stat;
    return header;
}

ReplyHeader ReplyHeader::progMismatch(std::uint32_t xid, std::uint32_t low, std::uint32_t high)
{
    ReplyHeader header = acceptedWith(xid, AcceptStat::ProgMismatch);
    header.low = low;
    header.high = high;
    return header;
}

// Both bounds are RpcVersion, so the caller learns that 2 is the one version spoken here.
ReplyHeader ReplyHeader::rpcMismatch(std::uint32_t xid)
{
    ReplyHeader header;
    header.xid = xid;
    header.accepted = false;
    header.rejectStat = RejectStat::RpcMismatch;
    header.low = RpcVersion;
    header.high = RpcVersion;
    return header;
}

}  // namespace oncrpc
