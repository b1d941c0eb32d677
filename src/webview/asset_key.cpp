#include "webview/asset_key.h"

namespace shell {
namespace {

bool is_separator(char c) {
  return c == '/' || c == '\\';
}

bool is_ascii_letter(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// The length of a leading drive or device prefix, or 0. Such paths name other roots on the
// systems the front end was exported on; keeping the prefix makes them unmatchable instead of
// quietly mapping them onto a file of the table.
std::size_t prefix_length(std::string_view path) {
  if (path.size() >= 2 && is_ascii_letter(path[0]) && path[1] == ':')
    return 2;
  if (path.size() >= 3 && is_separator(path[0]) && is_separator(path[1]) &&
      !is_separator(path[2])) {
    std::size_t end = 2;
    while (end < path.size() && !is_separator(path[end]))
      ++end;
    return end;
  }
  return 0;
}

}  // namespace

std::string normalise_asset_key(std::string_view path) {
  const std::size_t prefix = prefix_length(path);
  std::string key(path.substr(0, prefix));
  // Written the way those systems write it, which also keeps the key from starting with "/".
  for (char& c : key)
    if (c == '/')
      c = '\\';
  key.reserve(path.size() + 1);
  std::size_t start = prefix;
  bool any = false;
  while (start <= path.size()) {
    std::size_t end = start;
    while (end < path.size() && !is_separator(path[end]))
      ++end;
    const std::string_view segment = path.substr(start, end - start);
    if (!segment.empty() && segment != ".") {
      key += '/';
      key += segment;
      any = true;
    }
    start = end + 1;
  }
  if (!any)
    key += '/';
  return key;
}

}  // namespace shell
