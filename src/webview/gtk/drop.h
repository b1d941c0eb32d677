#pragma once
// Files dropped on the window, reported as window events instead of reaching the page.

#include <gtk/gtk.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string_view>

namespace shell::gtk {

// Raises one window event ("shell://drag-enter", "shell://drag-over", "shell://drag-drop",
// "shell://drag-leave") with its payload.
using WindowEventSink = std::function<void(std::string_view name, const nlohmann::json& payload)>;

// Makes `window` take drops of file lists (text/uri-list). The web view inside must take none
// itself, so that drops fall through to the window. Payloads: {"paths": [...], "position":
// {"x", "y"}} for enter, over and drop, {"position": {"x", "y"}} for leave; positions are
// physical pixels in the window's client area.
void install_drop_handler(GtkWidget* window, WindowEventSink emit);

}  // namespace shell::gtk
