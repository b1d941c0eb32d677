#pragma once
// A probe of the UI thread's main loop for the benchmarks, in the shell's benchmark build and
// in the bare program alike: GET probe://localhost/held answers {"longest_us": N}, the longest
// stretch the loop spent between two polls since the previous question, during which no input
// or reply could be handled.

#include <webkit2/webkit2.h>

namespace bench {

// Registers the "probe" scheme on the context and wraps the default main context's poll.
void install_loop_probe(WebKitWebContext* context);

// Registers a scheme that pages of shell://localhost may fetch from, as the shell's are.
void register_scheme(WebKitWebContext* context, const char* scheme,
                     WebKitURISchemeRequestCallback handler);

// Answers a request with a body from memory, readable by pages of shell://localhost.
void finish_with(WebKitURISchemeRequest* request, GBytes* body, const char* content_type);

}  // namespace bench
