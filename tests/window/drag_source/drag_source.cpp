// A drag source for window tests: a 120 x 120 window at the screen's top-left corner whose
// drag offers the file addresses given as arguments (text/uri-list), or with "--text" first,
// only the text that follows (text/plain). Pressing the mouse on it with xdotool and moving
// onto the shell's window makes a real X drag and drop.

#include <gtk/gtk.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

std::vector<gchar*> g_uris;
std::string g_text;
bool g_offers_text = false;

void on_drag_data_get(GtkWidget*, GdkDragContext*, GtkSelectionData* data, guint, guint,
                      gpointer) noexcept {
  if (g_offers_text)
    gtk_selection_data_set_text(data, g_text.c_str(), -1);
  else
    gtk_selection_data_set_uris(data, g_uris.data());
}

}  // namespace

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  int first = 1;
  if (argc > 2 && std::strcmp(argv[1], "--text") == 0) {
    g_offers_text = true;
    g_text = argv[2];
    first = argc;
  }
  for (int i = first; i < argc; ++i)
    g_uris.push_back(argv[i]);
  g_uris.push_back(nullptr);

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "drag source");
  gtk_window_move(GTK_WINDOW(window), 0, 0);
  gtk_window_set_default_size(GTK_WINDOW(window), 120, 120);
  GtkWidget* area = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(window), area);
  GtkTargetList* targets = gtk_target_list_new(nullptr, 0);
  if (g_offers_text)
    gtk_target_list_add_text_targets(targets, 0);
  else
    gtk_target_list_add_uri_targets(targets, 0);
  gtk_drag_source_set(area, GDK_BUTTON1_MASK, nullptr, 0, GDK_ACTION_COPY);
  gtk_drag_source_set_target_list(area, targets);
  gtk_target_list_unref(targets);
  g_signal_connect(area, "drag-data-get", G_CALLBACK(on_drag_data_get), nullptr);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
