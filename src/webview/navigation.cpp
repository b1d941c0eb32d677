#include "webview/navigation.h"

#include <algorithm>
#include <array>

#include "base/origin.h"

namespace shell {
namespace {

// The schemes the engine loads itself, and the shell's own. Any other scheme would replace
// the page with the engine's "The URL can't be shown".
constexpr std::array<std::string_view, 9> kShownSchemes = {
    "http",
    "https",
    "file",
    "data",
    "blob",
    "about",
    // WebKit's own viewer for PDF files.
    "webkit-pdfjs-viewer",
    kPageScheme,
    kBridgeScheme,
};

}  // namespace

bool web_view_shows(std::string_view url) {
  std::size_t colon = url.find(':');
  if (colon == std::string_view::npos)
    return false;
  std::string scheme(url.substr(0, colon));
  std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
  return std::find(kShownSchemes.begin(), kShownSchemes.end(), scheme) != kShownSchemes.end();
}

NavigationPolicy navigation_policy(const Navigation& navigation,
                                   const std::function<bool(std::string_view url)>& admitted) {
  if (web_view_shows(navigation.url))
    return NavigationPolicy::Show;
  if (navigation.user_gesture && admitted(navigation.url))
    return NavigationPolicy::HandOver;
  return NavigationPolicy::Ignore;
}

}  // namespace shell
