#pragma once
// Reply bodies as WebKit reads them: bytes as a memory stream, a body stream through a
// GInputStream that has it write straight into the reader's buffer, on the reading thread.

#include <gio/gio.h>

#include <memory>

#include "gtk/gobject_ptr.h"
#include "webview/scheme.h"

namespace shell::gtk {

struct ReplyBody {
  GObjectPtr<GInputStream> stream;
  gint64 size = 0;
};

// The reply's body and its length; the body is taken over without a copy.
ReplyBody take_reply_body(SchemeReply& reply);

// A stream that reads `body`. It holds the body until it is closed or destroyed, whichever
// comes first, so a reader that stops early releases it with the stream. A failed read of the
// body is a G_IO_ERROR_INVALID_DATA error.
GObjectPtr<GInputStream> body_input_stream_new(std::shared_ptr<BodyStream> body);

}  // namespace shell::gtk
