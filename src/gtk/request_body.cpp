#include "gtk/request_body.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "gtk/glib_ptr.h"
#include "gtk/gobject_ptr.h"
#include "gtk/main_thread.h"

namespace shell::gtk {
namespace {

// What is read at once, without leaving the UI thread: a call's usual body. The stream is
// memory the UI process already holds, so such a read costs microseconds.
constexpr std::size_t kReadAtOnce = 64 * 1024;
// Each later read is one turn of the event loop, short enough to keep the window responsive.
constexpr std::size_t kReadSlice = 1024 * 1024;
// Room after the body that a fast JSON parser may read, so that it parses the body in place.
constexpr std::size_t kParserPadding = 64;

// One read in progress. It owns itself from the first asynchronous read to its end.
struct BodyRead {
  GObjectPtr<GInputStream> stream;
  std::size_t limit = 0;
  Bytes bytes;
  std::size_t filled = 0;
  RequestBody::Done done;

  void finish(Result<Bytes> outcome) {
    RequestBody::Done callback = std::move(done);
    delete this;
    callback(std::move(outcome));
  }

  void read_next() {
    std::size_t slice = std::min(kReadSlice, limit - filled);
    if (slice == 0) {
      // The limit is reached: whatever follows is never read.
      finish(std::move(bytes));
      return;
    }
    bytes.resize(filled + slice);
    g_input_stream_read_async(stream.get(), bytes.data() + filled, slice, G_PRIORITY_DEFAULT,
                              nullptr, on_read, this);
  }

  static void on_read(GObject* source, GAsyncResult* result, gpointer data) noexcept {
    auto* read = static_cast<BodyRead*>(data);
    GError* raw_error = nullptr;
    gssize count = g_input_stream_read_finish(G_INPUT_STREAM(source), result, &raw_error);
    GErrorPtr error(raw_error);
    if (count < 0) {
      std::string message = error ? error->message : "unknown error";
      read->finish(Error{std::move(message)});
      return;
    }
    read->filled += static_cast<std::size_t>(count);
    read->bytes.resize(read->filled);
    if (count == 0) {
      read->finish(std::move(read->bytes));
      return;
    }
    read->read_next();
  }
};

// Reads what the stream has at once, up to `limit` bytes, into `bytes`. True when the body
// ended within that; false when more remains or the stream would have to wait.
Result<bool> read_at_once(GInputStream* stream, std::size_t limit, Bytes& bytes) {
  if (!G_IS_POLLABLE_INPUT_STREAM(stream) ||
      !g_pollable_input_stream_can_poll(G_POLLABLE_INPUT_STREAM(stream)))
    return false;
  std::array<std::uint8_t, 16 * 1024> chunk;
  while (bytes.size() < limit) {
    GError* raw_error = nullptr;
    gssize count = g_pollable_input_stream_read_nonblocking(
        G_POLLABLE_INPUT_STREAM(stream), chunk.data(), std::min(chunk.size(), limit - bytes.size()),
        nullptr, &raw_error);
    GErrorPtr error(raw_error);
    if (count < 0) {
      bool would_block = g_error_matches(error.get(), G_IO_ERROR, G_IO_ERROR_WOULD_BLOCK);
      std::string message = error ? error->message : "unknown error";
      if (would_block)
        return false;
      return Error{std::move(message)};
    }
    if (count == 0)
      return true;
    // Sized by what arrives, with the parser's room after it: a call's body is usually a few
    // bytes, and a buffer made for the whole 64 KiB each time costs more than the read.
    const std::size_t needed = bytes.size() + static_cast<std::size_t>(count) + kParserPadding;
    if (bytes.capacity() < needed)
      bytes.reserve(std::max(needed, 2 * bytes.capacity()));
    bytes.insert(bytes.end(), chunk.data(), chunk.data() + count);
  }
  return false;
}

class StreamBody final : public RequestBody {
 public:
  explicit StreamBody(std::shared_ptr<WebKitURISchemeRequest> request)
      : m_request(std::move(request)) {}

  void read(std::size_t limit, Done done) override {
    auto stream =
        GObjectPtr<GInputStream>::adopt(webkit_uri_scheme_request_get_http_body(m_request.get()));
    Bytes bytes;
    if (!stream) {
      done(std::move(bytes));
      return;
    }
    Result<bool> ended = read_at_once(stream.get(), std::min(limit, kReadAtOnce), bytes);
    if (!ended) {
      done(Error{ended.error()});
      return;
    }
    if (*ended || bytes.size() == limit) {
      done(std::move(bytes));
      return;
    }
    // A large body: the rest is read a slice per turn of the event loop into one buffer made
    // for the limit. Only the pages that are written take memory.
    auto* read = new BodyRead{std::move(stream), limit, {}, bytes.size(), std::move(done)};
    read->bytes.reserve(limit + kParserPadding);
    read->bytes.assign(bytes.begin(), bytes.end());
    read->read_next();
  }

 private:
  std::shared_ptr<WebKitURISchemeRequest> m_request;
};

}  // namespace

std::shared_ptr<RequestBody> make_request_body(WebKitURISchemeRequest* request) {
  return std::make_shared<StreamBody>(share_with_workers(request));
}

}  // namespace shell::gtk
