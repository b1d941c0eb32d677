#pragma once
// Where the shell's pages and bridge live on this platform. WebKitGTK cannot intercept
// http://shell.localhost, so pages run under the custom scheme itself.

#include <string_view>

namespace shell {

inline constexpr std::string_view kPageOrigin = "shell://localhost";
inline constexpr std::string_view kPageScheme = "shell";
inline constexpr std::string_view kBridgeScheme = "ipc";
inline constexpr std::string_view kBridgeOrigin = "ipc://localhost";
// The system name the page scripts use to build bridge and resource addresses.
inline constexpr std::string_view kSystemName = "linux";

}  // namespace shell
