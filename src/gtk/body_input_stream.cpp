/*
 * Lets WebKit read a scheme reply's body through a GInputStream: streamed bodies go through a
 * custom stream type over BodyStream, and in-memory bodies through a memory stream that takes over
 * the bytes. The custom stream owns its body through a heap-allocated shared_ptr, set right after
 * creation and dropped on close or finalize, whichever comes first. Once dropped, every read fails
 * with G_IO_ERROR_CLOSED. take_reply_body chooses between the two kinds and returns the stream
 * together with the size WebKit needs up front.
 */
#include "gtk/body_input_stream.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <utility>

#include "gtk/glib_ptr.h"

namespace shell::gtk {
namespace {

// The instance is allocated by GObject, which runs no C++ constructors, so the shared_ptr lives on
// the heap and only a plain pointer sits here.
struct BodyInputStream {
  GInputStream parent;
  // Set from creation until the stream is closed.
  std::shared_ptr<BodyStream>* body;
};

struct BodyInputStreamClass {
  GInputStreamClass parent_class;
};

G_DEFINE_TYPE(BodyInputStream, body_input_stream, G_TYPE_INPUT_STREAM)

BodyInputStream* as_body_stream(gpointer stream) {
  return G_TYPE_CHECK_INSTANCE_CAST(stream, body_input_stream_get_type(), BodyInputStream);
}

// The exchange makes releasing repeatable: a close followed by finalize deletes the body only
// once.
void release_body(BodyInputStream* self) {
  delete std::exchange(self->body, nullptr);
}

gssize read_body(GInputStream* stream, void* buffer, gsize count, GCancellable* cancellable,
                 GError** error) noexcept {
  // A cancelled read fails before the body is touched.
  if (g_cancellable_set_error_if_cancelled(cancellable, error))
    return -1;
  BodyInputStream* self = as_body_stream(stream);
  if (!self->body) {
    g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_CLOSED, "the body stream is closed");
    return -1;
  }
  // The count is capped at G_MAXSSIZE so that any byte count read still fits in gssize.
  const std::span out(static_cast<std::uint8_t*>(buffer),
                      std::min<gsize>(count, static_cast<gsize>(G_MAXSSIZE)));
  Result<std::size_t> read = (*self->body)->read(out);
  if (!read) {
    g_set_error_literal(error, G_IO_ERROR, G_IO_ERROR_INVALID_DATA, read.error().c_str());
    return -1;
  }
  return static_cast<gssize>(*read);
}

// WebKit reads with the asynchronous call; the body answers at once or, read ahead on a
// worker, from there once its bytes are ready. A task may be returned from any thread.
void read_body_async(GInputStream* stream, void* buffer, gsize count, int priority,
                     GCancellable* cancellable, GAsyncReadyCallback callback,
                     gpointer data) noexcept {
  auto task = GObjectPtr<GTask>::adopt(g_task_new(stream, cancellable, callback, data));
  g_task_set_priority(task.get(), priority);
  // A read after close answers through the task with the same closed error as the synchronous
  // read.
  BodyInputStream* self = as_body_stream(stream);
  if (!self->body) {
    g_task_return_new_error(task.get(), G_IO_ERROR, G_IO_ERROR_CLOSED, "the body stream is closed");
    return;
  }
  const std::span out(static_cast<std::uint8_t*>(buffer),
                      std::min<gsize>(count, static_cast<gsize>(G_MAXSSIZE)));
  // The task holds the stream, and so the body, until it has been returned.
  (*self->body)->read_async(out, [task = std::move(task)](Result<std::size_t> read) {
    if (read)
      g_task_return_int(task.get(), static_cast<gssize>(*read));
    else
      g_task_return_new_error(task.get(), G_IO_ERROR, G_IO_ERROR_INVALID_DATA, "%s",
                              read.error().c_str());
  });
}

gssize read_body_finish(GInputStream*, GAsyncResult* result, GError** error) noexcept {
  return g_task_propagate_int(G_TASK(result), error);
}

gboolean close_body(GInputStream* stream, GCancellable*, GError**) noexcept {
  release_body(as_body_stream(stream));
  return TRUE;
}

// Closing only drops the body; done at once rather than on a thread of GIO's pool.
void close_body_async(GInputStream* stream, int priority, GCancellable* cancellable,
                      GAsyncReadyCallback callback, gpointer data) noexcept {
  auto task = GObjectPtr<GTask>::adopt(g_task_new(stream, cancellable, callback, data));
  g_task_set_priority(task.get(), priority);
  release_body(as_body_stream(stream));
  g_task_return_boolean(task.get(), TRUE);
}

gboolean close_body_finish(GInputStream*, GAsyncResult* result, GError** error) noexcept {
  return g_task_propagate_boolean(G_TASK(result), error);
}

// Releases the body of a stream that was never closed.
void body_input_stream_finalize(GObject* object) noexcept {
  release_body(as_body_stream(object));
  G_OBJECT_CLASS(body_input_stream_parent_class)->finalize(object);
}

void body_input_stream_class_init(BodyInputStreamClass* type) {
  GInputStreamClass* stream = G_INPUT_STREAM_CLASS(type);
  stream->read_fn = read_body;
  stream->read_async = read_body_async;
  stream->read_finish = read_body_finish;
  stream->close_fn = close_body;
  stream->close_async = close_body_async;
  stream->close_finish = close_body_finish;
  G_OBJECT_CLASS(type)->finalize = body_input_stream_finalize;
}

void body_input_stream_init(BodyInputStream* self) {
  self->body = nullptr;
}

}  // namespace

GObjectPtr<GInputStream> body_input_stream_new(std::shared_ptr<BodyStream> body) {
  auto stream = GObjectPtr<GInputStream>::adopt(
      G_INPUT_STREAM(g_object_new(body_input_stream_get_type(), nullptr)));
  // The body is set right after construction, before the stream can be handed out.
  as_body_stream(stream.get())->body = new std::shared_ptr<BodyStream>(std::move(body));
  return stream;
}

// A reply's body_stream, when set, takes precedence over its in-memory body.
ReplyBody take_reply_body(SchemeReply& reply) {
  if (reply.body_stream) {
    const auto size = static_cast<gint64>(reply.body_stream->size());
    return {body_input_stream_new(std::move(reply.body_stream)), size};
  }
  // The memory stream takes the bytes over without a copy: a reply may be megabytes.
  const auto size = static_cast<gint64>(reply.body.size());
  // The vector moves to the heap, and GBytes' free function deletes it when the last reference
  // goes, so the bytes are never copied.
  auto* body = new Bytes(std::move(reply.body));
  GBytesPtr bytes(g_bytes_new_with_free_func(
      body->data(), body->size(), [](gpointer data) { delete static_cast<Bytes*>(data); }, body));
  return {GObjectPtr<GInputStream>::adopt(g_memory_input_stream_new_from_bytes(bytes.get())), size};
}

}  // namespace shell::gtk
