#pragma once
// What becomes of a navigation that the web view is about to start.

#include <functional>
#include <string>
#include <string_view>

namespace shell {

enum class NavigationPolicy {
  Show,      // the web view loads the address
  HandOver,  // the page stays; the address goes to the system's default handler
  Ignore,    // the page stays and nothing else happens
};

// One navigation of the top document or of a frame: WebKitGTK does not say which.
struct Navigation {
  std::string url;
  // The user's click or key started it, directly or through a script that it ran.
  bool user_gesture = false;
};

// True when the web view itself shows addresses of the scheme of `url`.
bool web_view_shows(std::string_view url);

// An address that the web view shows is shown. Any other address leaves the page in place:
// it is handed over when the user started the navigation and `admitted` holds for it, and
// ignored otherwise. Without a user gesture nothing is handed over, so that neither a frame
// of another origin nor a script in a loop can start programs on its own.
NavigationPolicy navigation_policy(const Navigation& navigation,
                                   const std::function<bool(std::string_view url)>& admitted);

}  // namespace shell
