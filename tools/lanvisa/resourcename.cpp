/*
 * Turns the text of a VISA resource name into its parts and one expanded spelling. parse() splits
 * the text, takes interface and board from the first field and the class from the last, checks the
 * fields between by the rules of that interface, and joins everything again with defaults written
 * out. The caller's object is assigned only after every check has passed. key() upper-cases the
 * expanded name, so spellings that differ in case or in left-out defaults compare equal.
 */
#include "tools/lanvisa/resourcename.h"

#include "visa/visatypes.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

namespace {

// VISA hands names back in buffers of 256 bytes.
constexpr std::size_t longestName = 255;

std::string upper(std::string_view text)
{
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return char(std::toupper(c)); });
    return out;
}

bool allDigits(std::string_view text)
{
    // Five digits at most keep the sum in toNumber() below 100000, far from overflow.
    return !text.empty() && text.size() <= 5 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

bool toNumber(std::string_view text, unsigned maximum, std::uint16_t &value)
{
    if (!allDigits(text)) {
        return false;
    }
    unsigned n = 0;
    for (char c : text) {
        n = n * 10 + unsigned(c - '0');
    }
    // The limit is tested on n, not on value: the cast turns 65536 into 0, which would pass. value
    // is therefore meaningful only when the result is true.
    value = std::uint16_t(n);
    return n <= maximum;
}

// Splits at "::", leaving bracketed parts ("[fe80::1]") whole.
bool split(std::string_view text, std::vector<std::string_view> &fields)
{
    std::size_t start = 0;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '[') {
            const std::size_t close = text.find(']', i);
            if (close == std::string_view::npos) {
                return false;
            }
            i = close + 1;
        } else if (text.compare(i, 2, "::") == 0) {
            // The fields are views into text, so the caller's characters must outlive them.
            fields.push_back(text.substr(start, i - start));
            i += 2;
            start = i;
        } else {
            ++i;
        }
    }
    // Added even when empty, so a trailing "::" leaves an empty field that the check below
    // refuses.
    fields.push_back(text.substr(start));
    // A ":" at either end of a field would be taken into the field: "a:::b"
    // and "a::b:" would then each name a resource that its own expanded form
    // does not name again.
    return std::none_of(fields.begin(), fields.end(), [](std::string_view f) {
        return f.empty() || f.front() == ':' || f.back() == ':';
    });
}

struct InterfaceKeyword
{
    const char *keyword;
    ResourceName::Interface interface;
    std::uint16_t type;
};
// Longest first, so no keyword is mistaken for the prefix of another.
constexpr InterfaceKeyword keywords[] = {
    {"TCPIP", ResourceName::Interface::Tcpip, VI_INTF_TCPIP},
    {"GPIB", ResourceName::Interface::Gpib, VI_INTF_GPIB},
    {"ASRL", ResourceName::Interface::Asrl, VI_INTF_ASRL},
    {"USB", ResourceName::Interface::Usb, VI_INTF_USB},
};

std::string joined(const std::vector<std::string_view> &fields)
{
    std::string out;
    for (std::string_view f : fields) {
        if (!out.empty()) {
            out += "::";
        }
        out += f;
    }
    return out;
}

}  // namespace

bool ResourceName::parse(std::string_view text, ResourceName &name)
{
    std::vector<std::string_view> fields;
    if (text.empty() || text.size() > longestName || !split(text, fields)) {
        return false;
    }
    const std::string head = upper(fields.front());
    const InterfaceKeyword *keyword = nullptr;
    for (const InterfaceKeyword &k : keywords) {
        if (head.compare(0, std::string_view(k.keyword).size(), k.keyword) == 0) {
            keyword = &k;
            break;
        }
    }
    if (!keyword) {
        return false;
    }
    // The rest of the first field is the board: "GPIB12" gives 12, "GPIB" keeps the default and
    // "GPIBX" is refused. The view points into head, which must stay alive and unchanged.
    const std::string_view boardText = std::string_view(head).substr(std::strlen(keyword->keyword));
    ResourceName parsed;
    parsed.interface = keyword->interface;
    if (!boardText.empty() && !toNumber(boardText, 0xFFFF, parsed.board)) {
        return false;
    }
    fields.erase(fields.begin());

    // The class is the last field when it is one of the class names.
    const std::string last = fields.empty() ? std::string() : upper(fields.back());
    if (last == "INSTR" || last == "SOCKET" || last == "RAW") {
        parsed.resourceClass = last;
        fields.pop_back();
    } else {
        // A last field that is no class name stays in fields and is checked as part of the
        // address.
        parsed.resourceClass = "INSTR";
    }

    // Rebuilt from the number, so "tcpip007" and "TCPIP7" expand alike. body will hold views of
    // prefix and deviceStore, so both are declared outside the switch to live until joined() has
    // run.
    const std::string prefix = std::string(keyword->keyword) + std::to_string(parsed.board);
    std::vector<std::string_view> body = fields;
    std::string deviceStore;
    switch (parsed.interface) {
        case Interface::Tcpip:
            if (fields.empty() || fields.size() > 2 || parsed.resourceClass == "RAW") {
                return false;
            }
            parsed.host = std::string(fields[0]);
            // front() is valid because split() refuses empty fields. The brackets are dropped from
            // host only; the expanded name takes fields[0] and keeps them. "[]" is refused by the
            // size test.
            if (parsed.host.front() == '[') {
                if (parsed.host.back() != ']' || parsed.host.size() < 3) {
                    return false;
                }
                parsed.host = parsed.host.substr(1, parsed.host.size() - 2);
            }
            if (parsed.resourceClass == "SOCKET") {
                parsed.socket = true;
                // A socket has no default port: the field must be there and lie within 1 to 65535.
                if (fields.size() != 2 || !toNumber(fields[1], 0xFFFF, parsed.port) ||
                    parsed.port == 0) {
                    return false;
                }
            } else {
                if (fields.size() == 2) {
                    parsed.device = std::string(fields[1]);
                }
                deviceStore = parsed.device;
                // The device is written out even when the text left it out, so "TCPIP::scope" and
                // "TCPIP0::scope::inst0::INSTR" get the same key.
                body = {fields[0], deviceStore};
            }
            break;
        case Interface::Gpib: {
            std::uint16_t address = 0;
            // One or two address fields, each from 0 to 30. address is only scratch for the range
            // test; the expanded name keeps the digits as typed.
            if (fields.empty() || fields.size() > 2 || parsed.resourceClass != "INSTR" ||
                !std::all_of(fields.begin(), fields.end(),
                             [&](std::string_view f) { return toNumber(f, 30, address); })) {
                return false;
            }
            break;
        }
        case Interface::Asrl:
            // The board number alone identifies a serial port, so any field between it and the
            // class is refused.
            if (!fields.empty() || parsed.resourceClass != "INSTR") {
                return false;
            }
            break;
        case Interface::Usb:
            // Only the number of fields is checked; their contents go into the expanded name as
            // written.
            if (fields.size() < 3 || fields.size() > 4 || parsed.resourceClass == "SOCKET") {
                return false;
            }
            break;
    }
    body.insert(body.begin(), prefix);
    body.push_back(parsed.resourceClass);
    parsed.expanded = joined(body);
    // A longer expanded name would be cut and then name another resource.
    if (parsed.expanded.size() > longestName) {
        return false;
    }
    name = parsed;
    return true;
}

std::uint16_t ResourceName::interfaceType() const
{
    for (const InterfaceKeyword &k : keywords) {
        if (k.interface == interface) {
            return k.type;
        }
    }
    // Reached only when interface has no row in keywords; parse() sets it from a row.
    return 0;
}

std::string ResourceName::key() const
{
    return upper(expanded);
}
