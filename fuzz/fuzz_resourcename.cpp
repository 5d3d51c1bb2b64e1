// The LAN VISA library's resource-name parser. Names are case-insensitive,
// and the expanded name of an accepted resource fits a VISA string buffer
// and names the same resource again.

#include "fuzz/fuzzrequire.h"
#include "tools/lanvisa/resourcename.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace {

std::string caseFlipped(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) {
        return char(std::islower(c) ? std::toupper(c) : std::tolower(c));
    });
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    ResourceName name;
    const bool accepted = ResourceName::parse(text, name);

    ResourceName flipped;
    require(ResourceName::parse(caseFlipped(text), flipped) == accepted);
    if (!accepted)
        return 0;
    require(flipped.key() == name.key());

    require(!name.expanded.empty() && name.expanded.size() <= 255);
    ResourceName again;
    require(ResourceName::parse(name.expanded, again));
    require(again.expanded == name.expanded && again.key() == name.key());
    require(again.interface == name.interface && again.board == name.board &&
            again.host == name.host && again.device == name.device && again.port == name.port &&
            again.socket == name.socket && again.resourceClass == name.resourceClass);
    return 0;
}
