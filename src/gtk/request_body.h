#pragma once
// Request bodies of WebKit's scheme requests, read only when a handler asks and without
// holding the UI thread.

#include <webkit2/webkit2.h>

#include <memory>

#include "webview/scheme.h"

namespace shell::gtk {

// The body of `request`, read from its stream on demand. UI thread only.
std::shared_ptr<RequestBody> make_request_body(WebKitURISchemeRequest* request);

}  // namespace shell::gtk
