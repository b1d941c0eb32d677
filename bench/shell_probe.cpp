// What the benchmark build of the shell adds to the shipped program, through the web-context
// seam: the bare handlers of bare_scheme.h and the main-loop probe of loop_probe.h.

#include <webkit2/webkit2.h>

#include "bare_scheme.h"
#include "gtk/web_context_extension.h"
#include "loop_probe.h"

namespace {

void extend(WebKitWebContext* context) {
  bench::register_bare_scheme(context);
  bench::install_loop_probe(context);
}

// Installed before main runs, so that the shell's start-up finds it.
[[maybe_unused]] const bool g_installed = (shell::gtk::set_web_context_extension(extend), true);

}  // namespace
