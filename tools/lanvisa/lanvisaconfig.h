#pragma once

// The library's own configuration: which resources viFindRsrc lists, which
// resource names stand for which network endpoints, and connection settings.
// Its path comes from the environment variable LANVISA_CONFIG; without it the
// configuration is empty and only TCPIP names can be opened.
//
// Text format, one statement per line; '#' starts a comment, blank lines are
// ignored, words are separated by blanks, keywords are case-insensitive:
//
//   resource <name>             list a TCPIP resource (INSTR or SOCKET)
//   alias <name> <tcpip-name>   list <name> (GPIB, ASRL, USB or TCPIP) and open
//                               it as the TCPIP resource <tcpip-name>
//   portmapper-port <1-65535>   port of the instruments' portmappers (default 111)
//   connect-timeout <ms>        bound of every connection attempt (default 5000)
//
// Resources are listed in file order. Resource names are compared as VISA
// compares them (case-insensitive, board 0 and device inst0 when left out).

#include "tools/lanvisa/resourcename.h"

#include <memory>
#include <string>
#include <vector>

struct LanVisaConfig
{
    struct Entry
    {
        std::string listedName;  // as written in the file
        ResourceName name;
        ResourceName target;  // the endpoint; equal to name for "resource"
    };

    std::vector<Entry> entries;
    std::uint16_t portmapperPort = 111;
    std::uint32_t connectTimeoutMs = 5000;

    // Reads the file named by LANVISA_CONFIG (none set: empty configuration).
    // On a missing file or a bad line returns false with a message naming the
    // file and line.
    static bool load(std::shared_ptr<const LanVisaConfig> &config, std::string &error);
    static bool parse(const std::string &text, LanVisaConfig &config, std::string &error);

    // The endpoint a name opens: its alias target, or the name itself.
    const ResourceName *endpointFor(const ResourceName &name) const;
};
