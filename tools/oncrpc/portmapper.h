#pragma once

// Portmapper version 2 (RFC 1833): the procedure that matters is GETPORT, which
// maps (program, version, protocol) to a port, 0 when not registered. Callers
// of rpcbind versions 3 and 4 get PROG_MISMATCH (low 2, high 2) so that
// libtirpc clients fall back to version 2.

#include "tools/oncrpc/xdrreader.h"

namespace oncrpc::pmap {

constexpr std::uint32_t Program = 100000;
constexpr std::uint32_t Version = 2;
constexpr std::uint32_t ProcNull = 0;
constexpr std::uint32_t ProcSet = 1;
constexpr std::uint32_t ProcUnset = 2;
constexpr std::uint32_t ProcGetPort = 3;
constexpr std::uint32_t ProcDump = 4;
constexpr std::uint32_t ProcCallit = 5;
constexpr std::uint16_t DefaultPort = 111;
constexpr std::uint32_t ProtoTcp = 6;
constexpr std::uint32_t ProtoUdp = 17;

// GETPORT arguments (struct mapping): prog, vers, prot, port (ignored).
struct Mapping
{
    std::uint32_t program = 0;
    std::uint32_t version = 0;
    std::uint32_t protocol = ProtoTcp;
    std::uint32_t port = 0;

    void encode(XdrWriter &writer) const;
    bool decode(XdrReader &reader);
};

// GETPORT result: one unsigned port; anything above 65535 is a decode failure.
struct GetPortResult
{
    std::uint32_t port = 0;

    void encode(XdrWriter &writer) const;
    bool decode(XdrReader &reader);
};

}  // namespace oncrpc::pmap
