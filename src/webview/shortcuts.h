#pragma once
// The browser shortcuts the web view keeps: which action a key press asks for once the page
// has left it alone. Reload and print are bound; zoom and developer-tools keys are not, so
// they reach the page and do nothing else.

#include <string_view>

namespace shell {

enum class BrowserAction { None, Reload, ReloadBypassingCache, Print };

// Modifier keys held with the key. Lock keys (Caps Lock, Num Lock) are not among them.
struct KeyModifiers {
  bool control = false;
  bool shift = false;
  bool alt = false;
  bool super = false;
  friend bool operator==(const KeyModifiers&, const KeyModifiers&) = default;
};

struct KeyPress {
  // The key as the keyboard layout gave it: an upper-case letter "A" to "Z" for a Latin
  // letter whatever the case, else the key's name ("F5", "plus", "Arabic_qaf").
  std::string_view key;
  // The Latin letter on the same physical key in another layout, when the layout in use gives
  // none there; empty otherwise. Letter shortcuts then work on Persian or Russian layouts too.
  std::string_view latin_key;
  KeyModifiers modifiers;
};

BrowserAction browser_action(const KeyPress& press);

}  // namespace shell
