// GTK raises drag-leave before drag-drop, and hands dragged data over only on request and
// later; DragRouter turns that into the window events in the order a page expects. The
// handlers here run before WebKit's class handlers: a boolean signal is kept from WebKit by
// returning TRUE, a void one by stopping its emission.

#include "gtk/drop.h"

#include <string>
#include <utility>
#include <vector>

#include "gtk/glib_ptr.h"
#include "webview/drag_router.h"

namespace shell::gtk {
namespace {

constexpr const char* kUriList = "text/uri-list";

struct DropState {
  explicit DropState(WindowEventSink emit) : router(std::move(emit)) {}
  DragRouter router;
  GtkWidget* view = nullptr;
  guint drop_time = 0;
  guint pending_leave = 0;
};

GdkAtom uri_list_atom() {
  return gdk_atom_intern_static_string(kUriList);
}

bool offers_uri_list(GdkDragContext* context) {
  for (GList* target = gdk_drag_context_list_targets(context); target; target = target->next)
    if (GDK_POINTER_TO_ATOM(target->data) == uri_list_atom())
      return true;
  return false;
}

DragSource source_of(GdkDragContext* context) {
  // GTK knows the source widget of a drag only when it started in this process.
  return drag_source(gtk_drag_get_source_widget(context) != nullptr, offers_uri_list(context));
}

DragPosition position(const DropState& state, gint x, gint y) {
  gint window_x = x;
  gint window_y = y;
  GtkWidget* toplevel = gtk_widget_get_toplevel(state.view);
  if (gtk_widget_is_toplevel(toplevel))
    gtk_widget_translate_coordinates(state.view, toplevel, x, y, &window_x, &window_y);
  const int scale = gtk_widget_get_scale_factor(state.view);
  return {window_x * scale, window_y * scale};
}

std::vector<std::string> local_paths(GtkSelectionData* data) {
  std::vector<std::string> paths;
  GStrvPtr uris(gtk_selection_data_get_uris(data));
  if (!uris)
    return paths;
  for (gchar** uri = uris.get(); *uri; ++uri) {
    // Only local files have a path; other addresses in the list are left out.
    if (GTextPtr path{g_filename_from_uri(*uri, nullptr, nullptr)})
      paths.emplace_back(path.get());
  }
  return paths;
}

void cancel_pending_leave(DropState& state) {
  if (state.pending_leave != 0)
    g_source_remove(state.pending_leave);
  state.pending_leave = 0;
}

// Accepts, refuses or defers after the router's answer; false hands the signal to WebKit.
gboolean act(DropState& state, DragRouter::Route route, GdkDragContext* context, guint time) {
  switch (route) {
    case DragRouter::Route::Page:
      return FALSE;
    case DragRouter::Route::ReadFiles:
      gtk_drag_get_data(state.view, context, uri_list_atom(), time);
      break;
    case DragRouter::Route::Hold:
    case DragRouter::Route::Take:
      break;
  }
  return TRUE;
}

gboolean on_motion(GtkWidget*, GdkDragContext* context, gint x, gint y, guint time,
                   gpointer data) noexcept {
  auto& state = *static_cast<DropState*>(data);
  cancel_pending_leave(state);
  auto route = state.router.motion(context, source_of(context), position(state, x, y));
  if (!act(state, route, context, time))
    return FALSE;
  // Accepted while the list is read too, so that a drop made at once still comes.
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  return TRUE;
}

gboolean on_leave_idle(gpointer data) noexcept {
  auto& state = *static_cast<DropState*>(data);
  state.pending_leave = 0;
  state.router.leave_settled();
  return G_SOURCE_REMOVE;
}

void on_leave(GtkWidget* view, GdkDragContext* context, guint, gpointer data) noexcept {
  auto& state = *static_cast<DropState*>(data);
  if (state.router.leave(context) == DragRouter::Leave::Page)
    return;
  g_signal_stop_emission_by_name(view, "drag-leave");
  if (state.pending_leave == 0)
    state.pending_leave = g_idle_add(on_leave_idle, &state);
}

gboolean on_drop(GtkWidget*, GdkDragContext* context, gint x, gint y, guint time,
                 gpointer data) noexcept {
  auto& state = *static_cast<DropState*>(data);
  cancel_pending_leave(state);
  auto route = state.router.drop(context, source_of(context), position(state, x, y));
  state.drop_time = time;
  if (!act(state, route, context, time))
    return FALSE;
  // The drop is taken as a copy: the source keeps its files.
  if (route == DragRouter::Route::Take)
    gtk_drag_finish(context, TRUE, FALSE, time);
  return TRUE;
}

void on_data_received(GtkWidget* view, GdkDragContext* context, gint, gint, GtkSelectionData* data,
                      guint, guint, gpointer user_data) noexcept {
  auto& state = *static_cast<DropState*>(user_data);
  if (!state.router.reading_files(context))
    return;
  g_signal_stop_emission_by_name(view, "drag-data-received");
  switch (state.router.files_read(context, local_paths(data))) {
    case DragRouter::Data::FinishDrop:
      gtk_drag_finish(context, TRUE, FALSE, state.drop_time);
      break;
    case DragRouter::Data::FailDrop:
      gtk_drag_finish(context, FALSE, FALSE, state.drop_time);
      break;
    case DragRouter::Data::Page:
    case DragRouter::Data::Kept:
      break;
  }
}

void free_state(gpointer data) noexcept {
  auto* state = static_cast<DropState*>(data);
  cancel_pending_leave(*state);
  delete state;
}

}  // namespace

void install_drop_handler(GtkWidget* view, WindowEventSink emit) {
  auto* state = new DropState(std::move(emit));
  state->view = view;
  g_signal_connect(view, "drag-motion", G_CALLBACK(on_motion), state);
  g_signal_connect(view, "drag-leave", G_CALLBACK(on_leave), state);
  g_signal_connect(view, "drag-drop", G_CALLBACK(on_drop), state);
  g_signal_connect(view, "drag-data-received", G_CALLBACK(on_data_received), state);
  // The state lives as long as the view.
  g_object_set_data_full(G_OBJECT(view), "shell-drop-state", state, free_state);
}

}  // namespace shell::gtk
