/*
 * Turns key presses on the window into browser actions. key_name, latin_key and modifiers describe
 * the press, browser_action picks the action, and the handler applies it to whatever view
 * WebViewSource yields at that moment. ShortcutState is shared by the handler, the idle print
 * callback and free_state, which is tied to the window's lifetime.
 */
#include "gtk/shortcuts.h"

#include <string>
#include <utility>

#include "gtk/glib_ptr.h"
#include "webview/shortcuts.h"

namespace shell::gtk {
namespace {

struct ShortcutState {
  GtkWidget* window = nullptr;
  WebViewSource view;
  // The print dialog is modal and runs a loop of its own; one at a time.
  bool printing = false;
  guint print_source = 0;
};

// Letters become their capital whatever the shift state, so 'a' and 'A' both give "A"; any other
// key gives GDK's name for it, or an empty text when it has none.
std::string key_name(guint keyval) {
  guint upper = gdk_keyval_to_upper(keyval);
  if (upper >= GDK_KEY_A && upper <= GDK_KEY_Z)
    return std::string(1, static_cast<char>('A' + (upper - GDK_KEY_A)));
  const char* name = gdk_keyval_name(keyval);
  return name ? name : "";
}

// The first Latin letter that the same physical key gives, unshifted, in any layout group.
std::string latin_key(GdkEventKey* event) {
  GdkKeymap* keymap = gdk_keymap_get_for_display(gdk_window_get_display(event->window));
  GdkKeymapKey* raw_keys = nullptr;
  guint* raw_keyvals = nullptr;
  gint count = 0;
  std::string latin;
  if (!gdk_keymap_get_entries_for_keycode(keymap, event->hardware_keycode, &raw_keys, &raw_keyvals,
                                          &count))
    return latin;
  // GDK hands both arrays over, and they are freed with g_free on every path out.
  GMemoryPtr<GdkKeymapKey[]> keys(raw_keys);
  GMemoryPtr<guint[]> keyvals(raw_keyvals);
  // Among level-0 entries the lowest group wins: a key that gives 'q' in group 2 and 'r' in group
  // 1 yields "R".
  gint best_group = G_MAXINT;
  for (gint i = 0; i < count; ++i) {
    guint upper = gdk_keyval_to_upper(keyvals[i]);
    if (keys[i].level == 0 && keys[i].group < best_group && upper >= GDK_KEY_A &&
        upper <= GDK_KEY_Z) {
      best_group = keys[i].group;
      latin = key_name(upper);
    }
  }
  return latin;
}

KeyModifiers modifiers(guint state) {
  KeyModifiers held;
  held.control = (state & GDK_CONTROL_MASK) != 0;
  held.shift = (state & GDK_SHIFT_MASK) != 0;
  held.alt = (state & GDK_MOD1_MASK) != 0;
  held.super = (state & (GDK_SUPER_MASK | GDK_HYPER_MASK | GDK_META_MASK | GDK_MOD4_MASK)) != 0;
  return held;
}

gboolean run_print_dialog(gpointer data) noexcept {
  auto& state = *static_cast<ShortcutState*>(data);
  // Cleared first, because returning G_SOURCE_REMOVE ends the source and free_state must not
  // remove it again.
  state.print_source = 0;
  if (auto view = state.view()) {
    auto print = GObjectPtr<WebKitPrintOperation>::adopt(webkit_print_operation_new(view.get()));
    // Returns when the dialog closes.
    webkit_print_operation_run_dialog(print.get(), GTK_WINDOW(state.window));
  }
  // Cleared only after the dialog returns, so Print presses made while it is open are ignored.
  state.printing = false;
  return G_SOURCE_REMOVE;
}

gboolean on_key_press(GtkWidget*, GdkEventKey* event, gpointer data) noexcept {
  auto& state = *static_cast<ShortcutState*>(data);
  const std::string key = key_name(event->keyval);
  const std::string latin = latin_key(event);
  const BrowserAction action = browser_action({key, latin, modifiers(event->state)});
  if (action == BrowserAction::None)
    return FALSE;
  auto view = state.view();
  if (!view)
    return FALSE;
  switch (action) {
    case BrowserAction::Reload:
      webkit_web_view_reload(view.get());
      break;
    case BrowserAction::ReloadBypassingCache:
      webkit_web_view_reload_bypass_cache(view.get());
      break;
    case BrowserAction::Print:
      // Not from inside the key handler: the dialog's own loop would run while WebKit is still
      // handing this key back.
      if (!state.printing) {
        state.printing = true;
        state.print_source = g_idle_add(run_print_dialog, &state);
      }
      break;
    case BrowserAction::None:
      break;
  }
  // TRUE marks the key as handled, even when a print is already pending.
  return TRUE;
}

void free_state(gpointer data) noexcept {
  auto* state = static_cast<ShortcutState*>(data);
  // A print that has not yet started is dropped, so run_print_dialog never sees freed state.
  if (state->print_source != 0)
    g_source_remove(state->print_source);
  delete state;
}

}  // namespace

void install_browser_shortcuts(GtkWidget* window, WebViewSource view) {
  auto* state = new ShortcutState{window, std::move(view)};
  // Connected after the window's default handler, which offers the key to the focused widget
  // first; this handler runs only for keys left unhandled there.
  g_signal_connect_after(window, "key-press-event", G_CALLBACK(on_key_press), state);
  // The state lives as long as the window.
  g_object_set_data_full(G_OBJECT(window), "shell-shortcut-state", state, free_state);
}

}  // namespace shell::gtk
