/*
 * Answers requests on the bare scheme. A POST to /echo has its body spliced asynchronously into a
 * resizable memory stream, and echo_read answers with those bytes once the splice completes. Any
 * other path reads and discards any body on the spot, then answers with the constant greeting.
 * Both paths end through finish_with.
 */
#include "bare_scheme.h"

#include <gio/gio.h>

#include <cstring>

#include "loop_probe.h"

namespace bench {
namespace {

// A JSON string literal with its quotes included, so the reply body parses as JSON.
constexpr char kGreeting[] = "\"Hello, x! You've been greeted from the shell!\"";

// The echo's whole body, gathered by an asynchronous splice into memory.
void echo_read(GObject* source, GAsyncResult* result, gpointer data) noexcept {
  // This reference was taken when the splice started, which keeps the request alive until the
  // callback; it is dropped last.
  auto* request = static_cast<WebKitURISchemeRequest*>(data);
  GOutputStream* memory = G_OUTPUT_STREAM(source);
  g_output_stream_splice_finish(memory, result, nullptr);
  // CLOSE_TARGET has already closed the memory stream, which stealing its contents requires.
  GBytes* body = g_memory_output_stream_steal_as_bytes(G_MEMORY_OUTPUT_STREAM(memory));
  finish_with(request, body, "application/json");
  g_bytes_unref(body);
  g_object_unref(memory);
  g_object_unref(request);
}

void on_bare_request(WebKitURISchemeRequest* request, gpointer) noexcept {
  const char* path = webkit_uri_scheme_request_get_path(request);
  GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
  // An echo request without a body falls through to the greeting.
  if (std::strcmp(path, "/echo") == 0 && body) {
    GOutputStream* memory = g_memory_output_stream_new_resizable();
    // The memory stream's only reference passes to echo_read, which drops it after answering.
    g_output_stream_splice_async(
        memory, body,
        static_cast<GOutputStreamSpliceFlags>(G_OUTPUT_STREAM_SPLICE_CLOSE_SOURCE |
                                              G_OUTPUT_STREAM_SPLICE_CLOSE_TARGET),
        G_PRIORITY_DEFAULT, nullptr, echo_read, g_object_ref(request));
    g_object_unref(body);
    return;
  }
  if (body) {
    // The greeting's body is a few bytes; a bare handler reads it where it stands.
    char scratch[4096];
    while (g_input_stream_read(body, scratch, sizeof scratch, nullptr, nullptr) > 0) {
    }
    g_object_unref(body);
  }
  // sizeof counts the terminating null, so subtracting one leaves just the JSON text; static bytes
  // suffice because kGreeting lives for the whole program.
  GBytes* greeting = g_bytes_new_static(kGreeting, sizeof kGreeting - 1);
  finish_with(request, greeting, "application/json");
  g_bytes_unref(greeting);
}

}  // namespace

void register_bare_scheme(WebKitWebContext* context) {
  register_scheme(context, "bare", on_bare_request);
}

}  // namespace bench
