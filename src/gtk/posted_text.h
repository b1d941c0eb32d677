#pragma once
// The texts that pages post to the "ipc" message handler, taken out of WebKit's script values
// without holding the UI thread: a long text is converted a slice per turn of the event loop.

#include <jsc/jsc.h>

#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "gtk/gobject_ptr.h"

namespace shell::gtk {

class PostedTextReader {
 public:
  // A whole text and the address of the page that posted it.
  using Deliver = std::function<void(std::string text, std::string source_url)>;
  // A text longer than `limit` bytes, left unread.
  using Oversized = std::function<void()>;

  PostedTextReader(std::size_t limit, Deliver deliver, Oversized oversized);
  ~PostedTextReader();
  PostedTextReader(const PostedTextReader&) = delete;
  PostedTextReader& operator=(const PostedTextReader&) = delete;

  // Takes one posted value; values that are not strings reach nothing. Texts are handed on in
  // the order they were posted. UI thread only.
  void post(JSCValue* value, std::string source_url);

 private:
  struct Pending {
    GObjectPtr<JSCValue> value;
    std::string source_url;
  };
  struct Conversion;

  void start_next();
  // Converts one slice of the current text; false once the text is done.
  bool convert_slice();
  static gboolean on_idle(gpointer data) noexcept;

  std::size_t m_limit;
  Deliver m_deliver;
  Oversized m_oversized;
  std::deque<Pending> m_pending;
  // The text being converted, if any.
  std::unique_ptr<Conversion> m_current;
};

}  // namespace shell::gtk
