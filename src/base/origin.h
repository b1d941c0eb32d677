#pragma once
// Where the shell's pages and bridge live on this platform. WebKitGTK cannot intercept
// http://shell.localhost, so pages run under the custom scheme itself, and that scheme is the
// only place where they live: WebKit's network stack sends every "*.localhost" host name to
// 127.0.0.1, so an http(s) address on such a name is whatever program listens on that port.

#include <string_view>

namespace shell {

inline constexpr std::string_view kPageOrigin = "shell://localhost";
inline constexpr std::string_view kPageScheme = "shell";
inline constexpr std::string_view kPageHost = "localhost";
inline constexpr std::string_view kBridgeScheme = "ipc";
// The system name the page scripts use to build bridge and resource addresses.
inline constexpr std::string_view kSystemName = "linux";

// True for the origin of the shell's pages: the page scheme (lower case) on the host
// "localhost" exactly, with no port. WebKit hands the hosts of a custom scheme over as written,
// neither case-folded nor decoded, so "shell://LOCALHOST" is an origin of its own.
constexpr bool is_page_origin(std::string_view scheme, std::string_view host, bool has_port) {
  return scheme == kPageScheme && host == kPageHost && !has_port;
}

// True for an address under the page origin: "shell://localhost" followed by nothing, a path, a
// query or a fragment.
constexpr bool is_page_address(std::string_view address) {
  if (!address.starts_with(kPageOrigin))
    return false;
  std::string_view rest = address.substr(kPageOrigin.size());
  return rest.empty() || rest.front() == '/' || rest.front() == '?' || rest.front() == '#';
}

}  // namespace shell
