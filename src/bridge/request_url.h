#pragma once
// The small amount of URL handling the bridge needs: reading an origin well enough to tell
// the shell's own pages from others, and turning a bridge address into a command name.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace shell {

struct OriginUrl {
  std::string scheme;                 // lower case
  std::string host;                   // lower case for the special schemes, as written otherwise
  std::optional<std::uint16_t> port;  // absent when missing or the scheme's default
};

// Parses an absolute URL's scheme, host and port; nullopt when the text is not a URL.
// Hosts of http, https, ws, wss and ftp are percent-decoded and lower-cased, as browsers do,
// so that no spelling of the shell's host can pass for a different one or the reverse.
std::optional<OriginUrl> parse_origin_url(std::string_view text);

// True for the shell's own pages: the platform's page origin, whatever the path. On this
// platform no http or https origin is local (see base/origin.h).
bool is_local_origin(const OriginUrl& origin);

// Percent-decodes `text`; a "%" that does not begin two hex digits stays as it is. Byte
// sequences that are not UTF-8 become U+FFFD.
std::string percent_decode_lossy(std::string_view text);

// The command of a bridge address: its path without the leading "/", decoded; the query
// and the fragment are no part of it.
std::string command_from_url(std::string_view url);

}  // namespace shell
