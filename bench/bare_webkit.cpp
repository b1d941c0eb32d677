// The floor the shell is compared with: a bare WebKitGTK program that opens an 800 x 600
// window and serves every file of one folder, read into memory at start, under a custom
// scheme. "/" is the folder's index.html. It carries the benchmarks' main-loop probe and bare
// handlers, and takes the messages that pages post to "ipc", as the shell's pages do, without
// doing anything with them.
// Usage: bare_webkit <folder>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstring>
#include <map>
#include <string>

#include "bare_scheme.h"
#include "loop_probe.h"

namespace {

std::map<std::string, GBytes*> g_files;
WebKitWebView* g_view = nullptr;

void read_folder(const std::string& folder, const std::string& prefix) {
  GDir* dir = g_dir_open(folder.c_str(), 0, nullptr);
  if (!dir)
    return;
  while (const char* name = g_dir_read_name(dir)) {
    const std::string path = folder + "/" + name;
    if (g_file_test(path.c_str(), G_FILE_TEST_IS_DIR)) {
      read_folder(path, prefix + "/" + name);
      continue;
    }
    gchar* contents = nullptr;
    gsize length = 0;
    if (g_file_get_contents(path.c_str(), &contents, &length, nullptr))
      g_files[prefix + "/" + name] = g_bytes_new_take(contents, length);
  }
  g_dir_close(dir);
}

const char* content_type(const std::string& path) {
  if (path.ends_with(".js"))
    return "text/javascript";
  if (path.ends_with(".ico"))
    return "image/vnd.microsoft.icon";
  return "text/html";
}

void serve(WebKitURISchemeRequest* request, gpointer) {
  std::string path = webkit_uri_scheme_request_get_path(request);
  auto file = g_files.find(path);
  if (file == g_files.end())
    file = g_files.find(path = "/index.html");
  if (file == g_files.end())
    return;
  GInputStream* stream = g_memory_input_stream_new_from_bytes(file->second);
  webkit_uri_scheme_request_finish(
      request, stream, static_cast<gint64>(g_bytes_get_size(file->second)), content_type(path));
  g_object_unref(stream);
}

WebKitWebView* hand_out_view(WebKitAutomationSession*, gpointer) {
  return g_view;
}

void ignore_message(WebKitUserContentManager*, WebKitJavascriptResult*, gpointer) {}

void automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer) {
  g_signal_connect(session, "create-web-view", G_CALLBACK(hand_out_view), nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2)
    return 2;
  read_folder(argv[1], "");
  gtk_init(nullptr, nullptr);

  const bool automation = g_strcmp0(g_getenv("SHELL_WEBVIEW_AUTOMATION"), "true") == 0;
  WebKitWebContext* context = webkit_web_context_new();
  webkit_web_context_register_uri_scheme(context, "shell", serve, nullptr, nullptr);
  bench::register_bare_scheme(context);
  bench::install_loop_probe(context);
  if (automation) {
    webkit_web_context_set_automation_allowed(context, TRUE);
    g_signal_connect(context, "automation-started", G_CALLBACK(automation_started), nullptr);
  }

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  g_view = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context,
                                        "is-controlled-by-automation", automation, nullptr));
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(g_view);
  g_signal_connect(manager, "script-message-received::ipc", G_CALLBACK(ignore_message), nullptr);
  webkit_user_content_manager_register_script_message_handler(manager, "ipc");
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(g_view));
  gtk_widget_show_all(window);
  webkit_web_view_load_uri(g_view, "shell://localhost/");
  gtk_main();
  return 0;
}
