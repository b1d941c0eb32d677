// The floor the shell's start-up is compared with: a bare WebKitGTK program that opens an
// 800 x 600 window and serves one page and its icon from memory under a custom scheme.
// Usage: bare_webkit <index.html> <favicon.ico>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>
#include <string>

namespace {

std::string g_page;
std::string g_icon;
WebKitWebView* g_view = nullptr;

std::string read_file(const char* path) {
  gchar* contents = nullptr;
  gsize length = 0;
  if (!g_file_get_contents(path, &contents, &length, nullptr))
    return {};
  std::string text(contents, length);
  g_free(contents);
  return text;
}

void serve(WebKitURISchemeRequest* request, gpointer) {
  const bool icon = std::strcmp(webkit_uri_scheme_request_get_path(request), "/favicon.ico") == 0;
  const std::string& body = icon ? g_icon : g_page;
  GInputStream* stream = g_memory_input_stream_new_from_data(body.data(), body.size(), nullptr);
  webkit_uri_scheme_request_finish(request, stream, body.size(),
                                   icon ? "image/vnd.microsoft.icon" : "text/html");
  g_object_unref(stream);
}

WebKitWebView* hand_out_view(WebKitAutomationSession*, gpointer) {
  return g_view;
}

void automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
  g_signal_connect(session, "create-web-view", G_CALLBACK(hand_out_view), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3)
    return 2;
  g_page = read_file(argv[1]);
  g_icon = read_file(argv[2]);
  gtk_init(nullptr, nullptr);

  const bool automation = g_strcmp0(g_getenv("SHELL_WEBVIEW_AUTOMATION"), "true") == 0;
  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(context, "shell", serve, nullptr, nullptr);
  if (automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(automation_started), nullptr);
  }

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                        "is-controlled-by-automation", automation, nullptr));
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(g_view));
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(g_view, "shell://localhost/");
  gtk_main();
  return 0;
}
