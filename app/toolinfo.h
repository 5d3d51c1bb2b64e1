#pragma once

#include <tarvikconfig.h>

// Fixed identity of this tool: shown on the first page, compared with test
// files and sent to the update feed.
namespace ToolInfo {

constexpr const char *Version = TarvikConfig::Version;
constexpr char ProductId[] = "TARVIK";

}  // namespace ToolInfo
