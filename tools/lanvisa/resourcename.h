#pragma once

// VISA resource names of the interfaces this library knows, parsed the way
// VISA does: interface keyword and class case-insensitive, board number 0 when
// left out, TCPIP device name inst0 when left out, the INSTR class optional.
//   TCPIP[board]::host[::device][::INSTR]   (host may be [IPv6] in brackets)
//   TCPIP[board]::host::port::SOCKET
//   GPIB[board]::primary[::secondary][::INSTR]
//   ASRL[board][::INSTR]
//   USB[board]::vendor::product::serial[::interface][::INSTR|::RAW]
// Only TCPIP names reach an instrument by themselves; the others exist here so
// that the configuration can alias them onto network endpoints.

#include <cstdint>
#include <string>
#include <string_view>

struct ResourceName
{
    enum class Interface { Gpib, Asrl, Tcpip, Usb };

    Interface interface = Interface::Tcpip;
    std::uint16_t board = 0;
    std::string host;              // TCPIP
    std::string device = "inst0";  // TCPIP INSTR
    std::uint16_t port = 0;        // TCPIP SOCKET
    bool socket = false;           // TCPIP SOCKET
    std::string resourceClass;     // "INSTR", "SOCKET" or "RAW"
    std::string expanded;          // full form, e.g. "TCPIP0::10.0.0.5::inst0::INSTR"

    static bool parse(std::string_view text, ResourceName &name);
    // The VISA interface type number (VI_INTF_*).
    std::uint16_t interfaceType() const;
    // Equal for names VISA treats as the same resource.
    std::string key() const;
};
