#pragma once
// Bare handlers that answer the requests the benchmarks compare the bridge with, without any of
// the shell's logic, in the shell's benchmark build and in the bare program alike:
//
//   POST bare://localhost/greet   answers a constant greeting as JSON
//   POST bare://localhost/echo    answers the request body back, read without blocking

#include <webkit2/webkit2.h>

namespace bench {

// Registers the "bare" scheme on the context, readable by pages of shell://localhost.
void register_bare_scheme(WebKitWebContext* context);

}  // namespace bench
