/*
 * Encodes and decodes the GETPORT argument and result as XDR integers, in the same field order
 * both ways.
 */
#include "tools/oncrpc/portmapper.h"

namespace oncrpc::pmap {

void Mapping::encode(XdrWriter &writer) const
{
    writer.putUint32(program);
    writer.putUint32(version);
    writer.putUint32(protocol);
    writer.putUint32(port);
}

bool Mapping::decode(XdrReader &reader)
{
    return reader.getUint32(program) && reader.getUint32(version) && reader.getUint32(protocol) &&
           reader.getUint32(port);
}

void GetPortResult::encode(XdrWriter &writer) const
{
    writer.putUint32(port);
}

bool GetPortResult::decode(XdrReader &reader)
{
    // Vxi11Link::open() narrows the port to 16 bits, where 65537 would become 1.
    return reader.getUint32(port) && (port <= 0xFFFF || reader.fail());
}

}  // namespace oncrpc::pmap
