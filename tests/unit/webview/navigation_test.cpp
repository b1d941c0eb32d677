#include "webview/navigation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace shell {
namespace {

TEST(NavigationPolicy, ShowsWhatTheWebViewShowsAndHandsOverOnlyAdmittedUserNavigations) {
  struct Case {
    const char* url;
    bool user_gesture;
    bool admitted;  // what the opener's scope says of the address
    NavigationPolicy policy;
  } cases[] = {
      // Schemes the web view shows are never asked about.
      {"shell://localhost/courses", false, false, NavigationPolicy::Show},
      {"https://pay.example.test/checkout", false, true, NavigationPolicy::Show},
      {"HTTP://example.test/", false, false, NavigationPolicy::Show},
      {"about:blank", false, false, NavigationPolicy::Show},
      {"about:srcdoc", false, false, NavigationPolicy::Show},
      {"data:text/html,x", false, false, NavigationPolicy::Show},
      {"blob:shell://localhost/0b6a", false, false, NavigationPolicy::Show},
      {"file:///tmp/x.html", false, false, NavigationPolicy::Show},
      {"ipc://localhost/greet", false, false, NavigationPolicy::Show},
      {"webkit-pdfjs-viewer://pdfjs/web/viewer.html", false, false, NavigationPolicy::Show},
      // A click or key hands an admitted address over.
      {"mailto:someone@example.test", true, true, NavigationPolicy::HandOver},
      {"tel:+49301234567", true, true, NavigationPolicy::HandOver},
      // Without one (a script on a timer, a frame loading by itself) nothing is started.
      {"mailto:someone@example.test", false, true, NavigationPolicy::Ignore},
      {"tel:+49301234567", false, true, NavigationPolicy::Ignore},
      // Addresses outside the scope, and schemes nobody knows, leave the page alone.
      {"sms:+49301234567", true, false, NavigationPolicy::Ignore},
      {"ftp://example.test/file", true, false, NavigationPolicy::Ignore},
      {"steam://run/1", true, false, NavigationPolicy::Ignore},
      {"no-scheme-here", true, false, NavigationPolicy::Ignore},
      {"", true, false, NavigationPolicy::Ignore},
  };
  for (const auto& c : cases) {
    std::vector<std::string> asked;
    NavigationPolicy policy = navigation_policy({c.url, c.user_gesture}, [&](std::string_view url) {
      asked.emplace_back(url);
      return c.admitted;
    });
    EXPECT_EQ(policy, c.policy) << c.url << (c.user_gesture ? " with" : " without") << " gesture";
    // The scope is asked about the address exactly as the web view gave it, and only about
    // addresses the web view cannot show.
    if (!asked.empty()) {
      EXPECT_EQ(asked, std::vector<std::string>{c.url}) << c.url;
    }
    EXPECT_FALSE(policy == NavigationPolicy::Show && !asked.empty()) << c.url;
  }
}

}  // namespace
}  // namespace shell
