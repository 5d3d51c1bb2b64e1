/*
 * Reads a line-based text into resource entries and connection settings, then tells which endpoint
 * a name opens. load() finds the path, reads the file within a size limit and hands the text to
 * parse(), which stops at the first bad line. Lookups compare the keys of parsed names, not the
 * spelling in the file.
 */
#include "tools/lanvisa/lanvisaconfig.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace {

constexpr const char *EnvironmentVariable = "LANVISA_CONFIG";
// A configuration is a few lines; anything far larger is not one.
constexpr std::streamsize MaxFileSize = 1 << 20;

std::string lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

bool toUnsigned(const std::string &text, std::uint32_t minimum, std::uint32_t maximum,
                std::uint32_t &value)
{
    // Nine digits at most, so std::stoul cannot throw and the number fits 32 bits. A number
    // outside the range is still stored in value, so callers must look at the result.
    if (text.empty() || text.size() > 9 ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); })) {
        return false;
    }
    value = std::uint32_t(std::stoul(text));
    return value >= minimum && value <= maximum;
}

bool tcpipTarget(const std::string &text, ResourceName &name)
{
    return ResourceName::parse(text, name) && name.interface == ResourceName::Interface::Tcpip;
}

}  // namespace

// Fills config as it goes, so a false return may leave it partly changed; load() therefore parses
// into an object of its own and publishes it only on success.
bool LanVisaConfig::parse(const std::string &text, LanVisaConfig &config, std::string &error)
{
    std::istringstream lines(text);
    std::string line;
    int number = 0;
    while (std::getline(lines, line)) {
        ++number;
        const std::size_t hash = line.find('#');
        if (hash != std::string::npos) {
            line.erase(hash);
        }
        std::istringstream words(line);
        // A carriage return counts as a blank here, so files with CRLF line ends give the same
        // words.
        std::vector<std::string> w;
        for (std::string word; words >> word;) {
            w.push_back(word);
        }
        if (w.empty()) {
            continue;
        }
        const std::string keyword = lower(w[0]);
        // Stays false for an unknown keyword or a wrong number of words, so both end in the same
        // error below.
        bool ok = false;
        std::uint32_t value = 0;
        Entry entry;
        if (keyword == "resource" && w.size() == 2) {
            ok = tcpipTarget(w[1], entry.name);
            entry.target = entry.name;
        } else if (keyword == "alias" && w.size() == 3) {
            // The listed name may be of any interface that parses, but its target must be TCPIP.
            ok = ResourceName::parse(w[1], entry.name) && tcpipTarget(w[2], entry.target);
        } else if (keyword == "portmapper-port" && w.size() == 2) {
            ok = toUnsigned(w[1], 1, 65535, value);
            config.portmapperPort = std::uint16_t(value);
        } else if (keyword == "connect-timeout" && w.size() == 2) {
            ok = toUnsigned(w[1], 1, 600000, value);
            config.connectTimeoutMs = value;
        }
        if (!ok) {
            error = "line " + std::to_string(number) + ": cannot use \"" + line + "\"";
            return false;
        }
        if (keyword == "resource" || keyword == "alias") {
            entry.listedName = w[1];
            config.entries.push_back(entry);
        }
    }
    return true;
}

bool LanVisaConfig::load(std::shared_ptr<const LanVisaConfig> &config, std::string &error)
{
    auto loaded = std::make_shared<LanVisaConfig>();
    const char *path = std::getenv(EnvironmentVariable);
    if (path && *path) {
        std::ifstream file(path, std::ios::binary);
        // One byte more than the limit is requested, so an oversized file shows in gcount():
        // 1048576 bytes pass, 1048577 do not.
        std::string text(std::size_t(MaxFileSize) + 1, '\0');
        file.read(text.data(), MaxFileSize + 1);
        // A file shorter than the request sets both eof and fail, which is the normal case; a file
        // that did not open has fail without eof.
        if (!file.good() && !file.eof()) {
            error = std::string(path) + ": cannot read the file";
            return false;
        }
        if (file.gcount() > MaxFileSize) {
            error = std::string(path) + ": file too large";
            return false;
        }
        text.resize(std::size_t(file.gcount()));
        if (!parse(text, *loaded, error)) {
            error = std::string(path) + ": " + error;
            return false;
        }
    }
    config = loaded;
    return true;
}

const ResourceName *LanVisaConfig::endpointFor(const ResourceName &name) const
{
    const std::string key = name.key();
    // The first match wins, so of two entries with the same key the earlier one decides the
    // endpoint.
    for (const Entry &entry : entries) {
        if (entry.name.key() == key) {
            return &entry.target;
        }
    }
    // Returns the caller's own object, so the pointer lasts only as long as name does; a match
    // above points into this configuration instead.
    return name.interface == ResourceName::Interface::Tcpip ? &name : nullptr;
}
