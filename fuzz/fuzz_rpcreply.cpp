// The replies the LAN VISA library decodes: an ONC RPC reply header, then the
// results of the procedure it called. Whatever decodes must encode back to
// something that decodes to the same values.

#include "fuzz/fuzzrequire.h"
#include "tools/oncrpc/portmapper.h"
#include "tools/oncrpc/rpcmessage.h"
#include "tools/oncrpc/vxi11.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <string>
#include <vector>

using namespace oncrpc;

namespace {

// Decodes T from bytes, encodes it again and decodes that: the second
// decoding must succeed, consume all and give the same encoding.
template <typename T, typename... Bound>
void roundTrip(const std::vector<std::uint8_t> &bytes, Bound... bound)
{
    XdrReader reader(bytes.data(), bytes.size());
    T value;
    if (!value.decode(reader, bound...))
        return;
    require(reader.ok());
    XdrWriter writer;
    value.encode(writer);
    XdrReader again(writer.data().data(), writer.size());
    T copy;
    require(copy.decode(again, bound...) && again.atEnd());
    XdrWriter second;
    copy.encode(second);
    require(second.data() == writer.data());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    FuzzedDataProvider input(data, size);
    const std::uint8_t kind = input.ConsumeIntegral<std::uint8_t>();
    const std::uint32_t maxData = input.ConsumeIntegralInRange<std::uint32_t>(0, 1 << 16);
    const std::vector<std::uint8_t> bytes = input.ConsumeRemainingBytes<std::uint8_t>();

    // The results follow a reply header; without one the decoders get the
    // bytes from the start.
    XdrReader reader(bytes.data(), bytes.size());
    ReplyHeader header;
    std::size_t resultsAt = 0;
    if (header.decode(reader)) {
        XdrWriter writer;
        header.encode(writer);
        XdrReader again(writer.data().data(), writer.size());
        ReplyHeader copy;
        require(copy.decode(again) && again.atEnd() && copy.xid == header.xid &&
                copy.succeeded() == header.succeeded());
        resultsAt = bytes.size() - reader.remaining();
    }
    const std::vector<std::uint8_t> results(bytes.begin() + long(resultsAt), bytes.end());
    switch (kind % 8) {
        case 0:
            roundTrip<vxi11::CreateLinkResp>(results);
            break;
        case 1:
            roundTrip<vxi11::DeviceWriteResp>(results);
            break;
        case 2:
            roundTrip<vxi11::DeviceReadResp>(results, maxData);
            break;
        case 3:
            roundTrip<vxi11::DeviceError>(results);
            break;
        case 4:
            roundTrip<vxi11::DeviceReadStbResp>(results);
            break;
        case 5:
            roundTrip<pmap::GetPortResult>(results);
            break;
        case 6:
            roundTrip<vxi11::CreateLinkParms>(results);
            break;
        default:
            roundTrip<vxi11::DeviceWriteParms>(results, maxData);
            break;
    }
    return 0;
}
