/*
 * Measures how long the UI thread's main loop goes without polling. It swaps the default main
 * context's poll function for one that records the gap between leaving one poll and entering the
 * next, keeping the longest gap. The probe scheme reports that maximum and resets it. The file
 * also holds the scheme registration and in-memory reply helpers that the bare handlers share.
 */
#include "loop_probe.h"

#include <algorithm>
#include <string>

namespace bench {
namespace {

// The time between leaving one poll and entering the next is what the loop spent dispatching.
GPollFunc g_default_poll = nullptr;
// Zero until the first poll returns, so the first entry, having no earlier exit, records nothing.
gint64 g_left_poll = 0;
// In microseconds, as g_get_monotonic_time counts them.
gint64 g_longest_held = 0;

gint probe_poll(GPollFD* fds, guint count, gint timeout) {
  const gint64 entered = g_get_monotonic_time();
  if (g_left_poll != 0)
    g_longest_held = std::max(g_longest_held, entered - g_left_poll);
  // The wait inside poll is left out: time spent blocked there is idle, not held.
  const gint result = g_default_poll(fds, count, timeout);
  g_left_poll = g_get_monotonic_time();
  return result;
}

void on_probe_request(WebKitURISchemeRequest* request, gpointer) noexcept {
  // The stretch that delivers this request is still running; it counts in the next answer.
  const std::string text = "{\"longest_us\":" + std::to_string(g_longest_held) + "}";
  g_longest_held = 0;
  GBytes* body = g_bytes_new(text.data(), text.size());
  finish_with(request, body, "application/json");
  g_bytes_unref(body);
}

}  // namespace

void finish_with(WebKitURISchemeRequest* request, GBytes* body, const char* content_type) {
  GInputStream* stream = g_memory_input_stream_new_from_bytes(body);
  WebKitURISchemeResponse* response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(g_bytes_get_size(body)));
  webkit_uri_scheme_response_set_status(response, 200, "OK");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "shell://localhost");
  soup_message_headers_append(headers, "Content-Type", content_type);
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
}

void register_scheme(WebKitWebContext* context, const char* scheme,
                     WebKitURISchemeRequestCallback handler) {
  webkit_web_context_register_uri_scheme(context, scheme, handler, nullptr, nullptr);
  WebKitSecurityManager* security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, scheme);
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, scheme);
}

void install_loop_probe(WebKitWebContext* context) {
  register_scheme(context, "probe", on_probe_request);
  GMainContext* main_context = g_main_context_default();
  // The previous poll function is saved before the swap, because probe_poll forwards every call to
  // it. Installing twice would make it forward to itself, so this runs once per process.
  g_default_poll = g_main_context_get_poll_func(main_context);
  g_main_context_set_poll_func(main_context, probe_poll);
}

}  // namespace bench
