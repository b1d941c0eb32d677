#pragma once
// Drags over the web view: the page's own and text drags reach the page, files dragged in
// from outside become the shell's window events (the decisions are DragRouter's).

#include <gtk/gtk.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <string_view>

namespace shell::gtk {

// Raises one window event ("shell://drag-enter", "shell://drag-over", "shell://drag-drop",
// "shell://drag-leave") with its payload.
using WindowEventSink = std::function<void(std::string_view name, const nlohmann::json& payload)>;

// Routes the drag signals of `view`, the web view, which stays a drop target of its own: the
// shell's handlers run before WebKit's and keep from it only the drags that are the shell's.
// Positions are physical pixels in the client area of the window that holds the view.
void install_drop_handler(GtkWidget* view, WindowEventSink emit);

}  // namespace shell::gtk
