/*
 * Parses just enough of a URL to compare origins and to name bridge commands. parse_origin_url
 * trims the text and reads the scheme. When two slashes follow, it isolates the authority, drops
 * any user info, splits the host from the port and checks the host. is_local_origin passes the
 * parsed parts on to is_page_origin. command_from_url takes the path of a bridge address and
 * decodes it through percent_decode_lossy.
 */
#include "bridge/request_url.h"

#include <algorithm>
#include <array>

#include "base/origin.h"
#include "base/text.h"

namespace shell {
namespace {

// Special schemes with their default ports; a parsed port equal to the default is not stored. File
// has -1, which no parsed port can equal, so a file URL keeps any port it names.
constexpr std::array<std::pair<std::string_view, int>, 6> kSpecialSchemes = {{
    {"http", 80},
    {"https", 443},
    {"ws", 80},
    {"wss", 443},
    {"ftp", 21},
    {"file", -1},
}};

// ASCII-only lower-casing: bytes outside A to Z, non-ASCII ones included, pass unchanged.
char lower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c;
}

bool forbidden_host_char(unsigned char c) {
  return c <= 0x20 || c == 0x7F || c == '#' || c == '%' || c == '/' || c == ':' || c == '<' ||
         c == '>' || c == '?' || c == '@' || c == '[' || c == '\\' || c == ']' || c == '^' ||
         c == '|';
}

}  // namespace

std::optional<OriginUrl> parse_origin_url(std::string_view text) {
  // Browsers drop leading and trailing C0 controls and spaces before parsing.
  while (!text.empty() && static_cast<unsigned char>(text.front()) <= 0x20)
    text.remove_prefix(1);
  while (!text.empty() && static_cast<unsigned char>(text.back()) <= 0x20)
    text.remove_suffix(1);

  // A colon at index 0 means an empty scheme, which is refused.
  auto colon = text.find(':');
  if (colon == std::string_view::npos || colon == 0)
    return std::nullopt;
  OriginUrl url;
  for (std::size_t i = 0; i < colon; ++i) {
    char c = text[i];
    bool alpha = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    // The first character must be a letter; later ones may also be digits, '+', '-' or '.'.
    bool allowed = alpha || (i > 0 && ((c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.'));
    if (!allowed)
      return std::nullopt;
    url.scheme.push_back(lower(c));
  }
  auto special = std::find_if(kSpecialSchemes.begin(), kSpecialSchemes.end(),
                              [&](const auto& entry) { return entry.first == url.scheme; });
  bool is_special = special != kSpecialSchemes.end();
  // Backslash counts as a slash only for special schemes, so http:\\h reaches its host while
  // foo:\\h is read as having no authority.
  auto is_slash = [&](char c) { return c == '/' || (is_special && c == '\\'); };

  std::string_view rest = text.substr(colon + 1);
  if (rest.size() < 2 || !is_slash(rest[0]) || !is_slash(rest[1])) {
    // Without an authority only non-special schemes (data:, about:, ...) are URLs; they have
    // no host and so can never be local.
    if (is_special && url.scheme != "file")
      return std::nullopt;
    return url;
  }
  rest.remove_prefix(2);
  // Special schemes ignore any further slashes before the host.
  while (is_special && !rest.empty() && is_slash(rest.front()))
    rest.remove_prefix(1);

  std::size_t end = 0;
  while (end < rest.size() && !is_slash(rest[end]) && rest[end] != '?' && rest[end] != '#')
    ++end;
  std::string_view authority = rest.substr(0, end);
  if (auto at = authority.rfind('@'); at != std::string_view::npos)
    authority.remove_prefix(at + 1);

  std::string_view host = authority;
  std::string_view port;
  std::size_t port_colon = std::string_view::npos;
  // A bracketed host keeps its brackets and may be followed only by ":port"; any other character
  // after ']' refuses the URL.
  if (!authority.empty() && authority.front() == '[') {
    auto close = authority.find(']');
    if (close == std::string_view::npos)
      return std::nullopt;
    host = authority.substr(0, close + 1);
    if (close + 1 < authority.size()) {
      if (authority[close + 1] != ':')
        return std::nullopt;
      port_colon = close + 1;
    }
  } else {
    port_colon = authority.rfind(':');
    if (port_colon != std::string_view::npos)
      host = authority.substr(0, port_colon);
  }
  if (port_colon != std::string_view::npos) {
    port = authority.substr(port_colon + 1);
    std::uint32_t value = 0;
    for (char c : port) {
      if (c < '0' || c > '9')
        return std::nullopt;
      value = value * 10 + static_cast<std::uint32_t>(c - '0');
      // Checked after every digit, so the value stays below 655360 and cannot overflow; "70000"
      // fails at its fifth digit.
      if (value > 65535)
        return std::nullopt;
    }
    if (!port.empty() && !(is_special && special->second == static_cast<int>(value)))
      url.port = static_cast<std::uint16_t>(value);
  }

  if (is_special) {
    // The host is decoded before the forbidden-character test, so an escaped '/' ("%2F") in a
    // special host is refused as well.
    url.host = percent_decode(host);
    std::transform(url.host.begin(), url.host.end(), url.host.begin(), lower);
    if (url.host.empty() && url.scheme != "file")
      return std::nullopt;
    // A file URL may have an empty host ("file://"), which has no first character to read.
    if (!url.host.empty() && url.host.front() != '[' &&
        std::any_of(url.host.begin(), url.host.end(),
                    [](char c) { return forbidden_host_char(static_cast<unsigned char>(c)); }))
      return std::nullopt;
  } else {
    url.host = std::string(host);
    // Non-special hosts are kept as written. Raw '%' and brackets are allowed in them, and any
    // other forbidden character refuses the URL.
    if (std::any_of(url.host.begin(), url.host.end(), [](char c) {
          auto b = static_cast<unsigned char>(c);
          return b != '%' && b != '[' && b != ']' && forbidden_host_char(b);
        }))
      return std::nullopt;
  }
  return url;
}

bool is_local_origin(const OriginUrl& origin) {
  return is_page_origin(origin.scheme, origin.host, origin.port.has_value());
}

std::string percent_decode_lossy(std::string_view text) {
  return utf8_lossy(percent_decode(text));
}

std::string command_from_url(std::string_view url) {
  std::string_view rest = url;
  if (auto scheme_end = rest.find("://"); scheme_end != std::string_view::npos) {
    rest.remove_prefix(scheme_end + 3);
    auto path_start = rest.find_first_of("/?#");
    rest = path_start == std::string_view::npos ? std::string_view() : rest.substr(path_start);
  }
  rest = rest.substr(0, rest.find_first_of("?#"));
  if (!rest.empty() && rest.front() == '/')
    rest.remove_prefix(1);
  return percent_decode_lossy(rest);
}

}  // namespace shell
