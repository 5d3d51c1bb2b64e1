#pragma once

// Fixed identity of this tool: shown on the first page, compared with test
// files and sent to the update feed.
namespace ToolInfo {

constexpr char Version[] = "1.14";
constexpr char ProductId[] = "TARVIK";

}  // namespace ToolInfo
