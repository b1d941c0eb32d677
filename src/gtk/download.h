#pragma once
// Downloads that pages start, taken over from WebKit's defaults.

#include <webkit2/webkit2.h>

namespace shell::gtk {

// Every download of the context goes into the user's download folder under a name that is
// free when it starts, never replacing or removing a file that was there.
void take_over_downloads(WebKitWebContext* context);

}  // namespace shell::gtk
