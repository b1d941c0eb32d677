#include "webview/shortcuts.h"

#include <gtest/gtest.h>

#include <string>

namespace shell {
namespace {

constexpr KeyModifiers kNone{};
constexpr KeyModifiers kControl{.control = true};
constexpr KeyModifiers kShift{.shift = true};
constexpr KeyModifiers kControlShift{.control = true, .shift = true};
constexpr KeyModifiers kControlAlt{.control = true, .alt = true};
constexpr KeyModifiers kAlt{.alt = true};
constexpr KeyModifiers kSuper{.super = true};
constexpr KeyModifiers kControlSuper{.control = true, .super = true};

TEST(ShortcutsTest, ReloadAndPrintAreBoundAndNothingElse) {
  using Action = BrowserAction;
  struct Case {
    const char* key;
    const char* latin_key;
    KeyModifiers modifiers;
    Action action;
  } cases[] = {
      {"F5", "", kNone, Action::Reload},
      {"R", "", kControl, Action::Reload},
      {"F5", "", kShift, Action::ReloadBypassingCache},
      {"R", "", kControlShift, Action::ReloadBypassingCache},
      {"P", "", kControl, Action::Print},
      // Modifiers must match exactly.
      {"R", "", kNone, Action::None},
      {"R", "", kControlAlt, Action::None},
      {"R", "", kControlSuper, Action::None},
      {"F5", "", kAlt, Action::None},
      {"F5", "", kControl, Action::None},
      {"F5", "", kSuper, Action::None},
      {"P", "", kControlShift, Action::None},
      {"P", "", kNone, Action::None},
      // Zoom and developer tools stay unbound: the page sees the keys and nothing else happens.
      {"plus", "", kControlShift, Action::None},
      {"equal", "", kControl, Action::None},
      {"minus", "", kControl, Action::None},
      {"0", "", kControl, Action::None},
      {"KP_Add", "", kControl, Action::None},
      {"F12", "", kNone, Action::None},
      {"I", "", kControlShift, Action::None},
      // A layout without Latin letters uses the Latin letter of the same key.
      {"Arabic_qaf", "R", kControl, Action::Reload},
      {"Cyrillic_ka", "R", kControlShift, Action::ReloadBypassingCache},
      {"Arabic_hah", "P", kControl, Action::Print},
      {"Arabic_qaf", "", kControl, Action::None},
      // A Latin layout's own letter wins: on Dvorak the key that gives P prints.
      {"P", "R", kControl, Action::Print},
      {"L", "R", kControl, Action::None},
      {"F5", "Q", kNone, Action::Reload},
  };
  for (const Case& c : cases)
    EXPECT_EQ(browser_action({c.key, c.latin_key, c.modifiers}), c.action)
        << c.key << " (" << c.latin_key << ") control " << c.modifiers.control << " shift "
        << c.modifiers.shift << " alt " << c.modifiers.alt << " super " << c.modifiers.super;
}

}  // namespace
}  // namespace shell
