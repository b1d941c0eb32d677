#pragma once
// A seam for builds that serve schemes of their own beside the shell's, such as the benchmark
// build's bare handlers and main-loop probe. The shipped program installs no extension.

#include <webkit2/webkit2.h>

namespace shell::gtk {

// Called once on the UI thread, right after the shell has registered its own schemes on the
// web context and before the web view exists.
using WebContextExtension = void (*)(WebKitWebContext* context);

// Takes effect for a web context created after the call; set it before the application runs.
void set_web_context_extension(WebContextExtension extension);

}  // namespace shell::gtk
