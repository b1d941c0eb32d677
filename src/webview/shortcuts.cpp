/*
 * Maps a key press to its browser action by an exact match of key name and modifiers against a
 * fixed table. When that finds nothing and the layout's key is not a Latin letter, the Latin
 * letter on the same physical key is tried instead.
 */
#include "webview/shortcuts.h"

#include <array>

namespace shell {
namespace {

struct Shortcut {
  std::string_view key;
  KeyModifiers modifiers;
  BrowserAction action;
};

constexpr KeyModifiers kNone{};
constexpr KeyModifiers kControl{.control = true};
constexpr KeyModifiers kShift{.shift = true};
constexpr KeyModifiers kControlShift{.control = true, .shift = true};

// Modifiers must match exactly: Ctrl+Alt+R or Alt+F5 are left to the page and the desktop.
constexpr std::array<Shortcut, 5> kShortcuts = {{
    {"F5", kNone, BrowserAction::Reload},
    {"R", kControl, BrowserAction::Reload},
    {"F5", kShift, BrowserAction::ReloadBypassingCache},
    {"R", kControlShift, BrowserAction::ReloadBypassingCache},
    {"P", kControl, BrowserAction::Print},
}};

// Names compare case-sensitively, so "r" finds nothing; letters arrive upper-case.
BrowserAction lookup(std::string_view key, const KeyModifiers& modifiers) {
  for (const Shortcut& shortcut : kShortcuts)
    if (shortcut.key == key && shortcut.modifiers == modifiers)
      return shortcut.action;
  return BrowserAction::None;
}

// True only for one upper-case ASCII letter: "F5" and "" fail.
bool is_latin_letter(std::string_view key) {
  return key.size() == 1 && key[0] >= 'A' && key[0] <= 'Z';
}

}  // namespace

BrowserAction browser_action(const KeyPress& press) {
  BrowserAction action = lookup(press.key, press.modifiers);
  // E.g. Ctrl with a Persian key and latin_key "P": the first lookup gives None, the second gives
  // Print. An empty latin_key skips the retry.
  if (action == BrowserAction::None && !is_latin_letter(press.key) &&
      is_latin_letter(press.latin_key))
    action = lookup(press.latin_key, press.modifiers);
  return action;
}

}  // namespace shell
