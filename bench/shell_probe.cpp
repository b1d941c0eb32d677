// What the benchmark build of the shell adds to the shipped program, through the web-context
// seam: bare handlers that answer the requests the benchmarks compare the bridge with, without
// any of the shell's logic, and a probe of how long the UI thread's main loop is held.
//
//   POST bare://localhost/greet   answers a constant greeting as JSON
//   POST bare://localhost/echo    answers the request body back, read without blocking
//   GET  probe://localhost/held   {"longest_us": N}: the longest stretch the main loop spent
//                                 between two polls since the previous question

#include <gio/gio.h>
#include <webkit2/webkit2.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "webview/gtk/web_context_extension.h"

namespace {

constexpr char kPageOrigin[] = "shell://localhost";
constexpr char kGreeting[] = "\"Hello, x! You've been greeted from the shell!\"";

void finish(WebKitURISchemeRequest* request, GBytes* body, const char* content_type) {
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", kPageOrigin);
  soup_message_headers_append(headers, "Content-Type", content_type);
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void finish_text(WebKitURISchemeRequest* request, const std::string& text) {
  GBytes* body = g_bytes_new(text.data(), text.size());
  finish(request, body, "application/json");
  g_bytes_unref(body);
}

// The echo's whole body, gathered by an asynchronous splice into memory.
void echo_read(GObject* source, GAsyncResult* result, gpointer data) noexcept {
  auto* request = static_cast<WebKitURISchemeRequest*>(data);
  GOutputStream* memory = G_OUTPUT_STREAM(source);
  g_output_stream_splice_finish(memory, result, nullptr);
  GBytes* body = g_memory_output_stream_steal_as_bytes(G_MEMORY_OUTPUT_STREAM(memory));
  finish(request, body, "application/json");
  g_bytes_unref(body);
  g_object_unref(memory);
  g_object_unref(request);
}

void on_bare_request(WebKitURISchemeRequest* request, gpointer) noexcept {
  const char* path = webkit_uri_scheme_request_get_path(request);
  GInputStream* body = webkit_uri_scheme_request_get_http_body(request);
  if (std::strcmp(path, "/echo") == 0 && body) {
    GOutputStream* memory = g_memory_output_stream_new_resizable();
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
  finish_text(request, kGreeting);
}

// The main loop's poll function, wrapped: the time between leaving one poll and entering the
// next is what the loop spent dispatching, during which no input or reply could be handled.
GPollFunc g_default_poll = nullptr;
gint64 g_left_poll = 0;
gint64 g_longest_held = 0;

gint probe_poll(GPollFD* fds, guint count, gint timeout) {
  const gint64 entered = g_get_monotonic_time();
  if (g_left_poll != 0)
    g_longest_held = std::max(g_longest_held, entered - g_left_poll);
  const gint result = g_default_poll(fds, count, timeout);
  g_left_poll = g_get_monotonic_time();
  return result;
}

void on_probe_request(WebKitURISchemeRequest* request, gpointer) noexcept {
  // The stretch that delivers this request is still running; it is counted in the next answer.
  const std::string text = "{\"longest_us\":" + std::to_string(g_longest_held) + "}";
  g_longest_held = 0;
  finish_text(request, text);
}

void extend(WebKitWebContext* context) {
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  for (const char* scheme : {"bare", "probe"}) {
    webkit_web_context_register_uri_scheme(
        context, scheme, std::strcmp(scheme, "bare") == 0 ? on_bare_request : on_probe_request,
        nullptr, nullptr);
    webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
  }
  GMainContext* main_context = g_main_context_default();
  g_default_poll = g_main_context_get_poll_func(main_context);
  g_main_context_set_poll_func(main_context, probe_poll);
}

// Installed before main runs, so that the shell's start-up finds it.
[[maybe_unused]] const bool g_installed = (shell::gtk::set_web_context_extension(extend), true);

}  // namespace
