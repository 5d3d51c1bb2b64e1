// Portmapper datagrams from both ends: what the simulator's portmapper takes
// from a datagram (a call header, then GETPORT's mapping), and the rule by
// which LAN discovery takes the sender of an answer (its last word is a
// positive port). An answer that decodes as a successful GETPORT reply must
// be judged by the port it carries.

#include "discovery/discoverlandso.h"
#include "fuzz/fuzzrequire.h"
#include "tools/oncrpc/portmapper.h"
#include "tools/oncrpc/rpcmessage.h"

#include <fuzzer/FuzzedDataProvider.h>

using namespace oncrpc;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray datagram(reinterpret_cast<const char *>(data), int(size));

    XdrReader call(data, size);
    CallHeader header;
    pmap::Mapping mapping;
    if (header.decode(call) && header.program == pmap::Program &&
        header.procedure == pmap::ProcGetPort)
        mapping.decode(call);

    const qint32 announced = DiscoverLanDso::announcedPort(datagram);
    require(size >= 4 || announced == 0);
    XdrReader answer(data, size);
    ReplyHeader reply;
    pmap::GetPortResult result;
    if (reply.decode(answer) && reply.succeeded() && result.decode(answer) && answer.atEnd())
        require(announced == qint32(result.port));
    return 0;
}
