#pragma once
// The browser shortcuts (reload, print) on the window that holds the web view.

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <functional>

#include "gtk/gobject_ptr.h"

namespace shell::gtk {

// The web view the shortcuts act on, or nothing once it is gone.
using WebViewSource = std::function<GObjectPtr<WebKitWebView>()>;

// WebKit sends every key press to the page first and hands it back to GTK, starting again
// at the toplevel, only when the page did not handle it (no preventDefault, no editing
// action). A handler run after the toplevel's own therefore sees exactly the keys the page
// left alone, and only on their way back.
void install_browser_shortcuts(GtkWidget* window, WebViewSource view);

}  // namespace shell::gtk
