#pragma once

// ONC RPC version 2 message headers (RFC 5531), AUTH_NULL only. A call body or
// an accepted SUCCESS reply's results follow the header in the same record.

#include "tools/oncrpc/xdrreader.h"

namespace oncrpc {

constexpr std::uint32_t RpcVersion = 2;
// Credentials and verifiers may carry at most 400 bytes (RFC 5531).
constexpr std::uint32_t MaxAuthBody = 400;

enum class AcceptStat : std::uint32_t {
    Success = 0,
    ProgUnavail = 1,
    ProgMismatch = 2,
    ProcUnavail = 3,
    GarbageArgs = 4,
    SystemErr = 5,
};

enum class RejectStat : std::uint32_t {
    RpcMismatch = 0,
    AuthError = 1,
};

// Call header: xid, CALL, rpcvers, prog, vers, proc, credential, verifier.
// Encoded with AUTH_NULL credential and verifier; decoding accepts any flavour
// and skips its body (at most 400 bytes). rpcVersion is reported as received so
// a server can answer a wrong one with a denied RPC_MISMATCH reply.
struct CallHeader
{
    std::uint32_t xid = 0;
    std::uint32_t rpcVersion = RpcVersion;
    std::uint32_t program = 0;
    std::uint32_t version = 0;
    std::uint32_t procedure = 0;

    void encode(XdrWriter &writer) const;
    bool decode(XdrReader &reader);
};

// Reply header: xid, REPLY, then either MSG_ACCEPTED (verifier, accept_stat,
// and for PROG_MISMATCH the supported low/high versions) or MSG_DENIED
// (RPC_MISMATCH with low/high, or AUTH_ERROR with its auth_stat).
struct ReplyHeader
{
    std::uint32_t xid = 0;
    bool accepted = true;
    AcceptStat acceptStat = AcceptStat::Success;
    RejectStat rejectStat = RejectStat::RpcMismatch;
    std::uint32_t low = 0;
    std::uint32_t high = 0;
    std::uint32_t authStat = 0;

    void encode(XdrWriter &writer) const;
    bool decode(XdrReader &reader);

    bool succeeded() const { return accepted && acceptStat == AcceptStat::Success; }
    static ReplyHeader acceptedWith(std::uint32_t xid, AcceptStat stat = AcceptStat::Success);
    static ReplyHeader progMismatch(std::uint32_t xid, std::uint32_t low, std::uint32_t high);
    static ReplyHeader rpcMismatch(std::uint32_t xid);
};

}  // namespace oncrpc
