// GTK raises drag-leave before drag-drop, and hands the dragged data over only on request and
// later; the state below turns that into enter, over, drop and leave in the order a page
// expects, each with the dragged paths.

#include "webview/gtk/drop.h"

#include <string>
#include <utility>
#include <vector>

namespace shell::gtk {
namespace {

constexpr guint kUriListInfo = 1;

struct DropState {
  WindowEventSink emit;
  GtkWidget* window = nullptr;
  // The drag in progress; compared by identity only, never dereferenced after it ends.
  GdkDragContext* context = nullptr;
  std::vector<std::string> paths;
  bool have_paths = false;
  bool entered = false;
  bool dropping = false;
  guint drop_time = 0;
  int x = 0;
  int y = 0;
  guint pending_leave = 0;
};

nlohmann::json position(const DropState& state) {
  int scale = gtk_widget_get_scale_factor(state.window);
  return {{"x", state.x * scale}, {"y", state.y * scale}};
}

void send(DropState& state, std::string_view name, bool with_paths) {
  nlohmann::json payload = {{"position", position(state)}};
  if (with_paths)
    payload["paths"] = state.paths;
  state.emit(name, payload);
}

void reset(DropState& state) {
  state.context = nullptr;
  state.paths.clear();
  state.have_paths = false;
  state.entered = false;
  state.dropping = false;
}

void cancel_pending_leave(DropState& state) {
  if (state.pending_leave != 0)
    g_source_remove(state.pending_leave);
  state.pending_leave = 0;
}

void finish_drop(DropState& state) {
  if (!state.entered)
    send(state, "shell://drag-enter", true);
  send(state, "shell://drag-drop", true);
  // The drop is taken as a copy: the source keeps its files.
  gtk_drag_finish(state.context, TRUE, FALSE, state.drop_time);
  reset(state);
}

std::vector<std::string> local_paths(GtkSelectionData* data) {
  std::vector<std::string> paths;
  gchar** uris = gtk_selection_data_get_uris(data);
  if (!uris)
    return paths;
  for (gchar** uri = uris; *uri; ++uri) {
    // Only local files have a path; other addresses in the list are left out.
    if (gchar* path = g_filename_from_uri(*uri, nullptr, nullptr)) {
      paths.emplace_back(path);
      g_free(path);
    }
  }
  g_strfreev(uris);
  return paths;
}

bool begin_drag(GtkWidget* widget, DropState& state, GdkDragContext* context, guint time) {
  GdkAtom target = gtk_drag_dest_find_target(widget, context, nullptr);
  if (target == GDK_NONE)
    return false;
  if (state.context != context) {
    reset(state);
    state.context = context;
    gtk_drag_get_data(widget, context, target, time);
  }
  return true;
}

gboolean on_motion(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                   gpointer data) noexcept {
  auto& state = *static_cast<DropState*>(data);
  cancel_pending_leave(state);
  if (!begin_drag(widget, state, context, time)) {
    gdk_drag_status(context, static_cast<GdkDragAction>(0), time);
    return FALSE;
  }
  state.x = x;
  state.y = y;
  if (state.have_paths) {
    send(state, state.entered ? "shell://drag-over" : "shell://drag-enter", true);
    state.entered = true;
  }
  gdk_drag_status(context, GDK_ACTION_COPY, time);
  return TRUE;
}

gboolean on_leave_idle(gpointer data) noexcept {
  auto& state = *static_cast<DropState*>(data);
  state.pending_leave = 0;
  if (state.entered)
    send(state, "shell://drag-leave", false);
  reset(state);
  return G_SOURCE_REMOVE;
}

void on_leave(GtkWidget*, GdkDragContext*, guint, gpointer data) noexcept {
  auto& state = *static_cast<DropState*>(data);
  // A drop follows a leave at once; only a leave that no drop follows is a real one.
  if (state.pending_leave == 0 && !state.dropping)
    state.pending_leave = g_idle_add(on_leave_idle, &state);
}

gboolean on_drop(GtkWidget* widget, GdkDragContext* context, gint x, gint y, guint time,
                 gpointer data) noexcept {
  auto& state = *static_cast<DropState*>(data);
  cancel_pending_leave(state);
  if (!begin_drag(widget, state, context, time))
    return FALSE;
  state.x = x;
  state.y = y;
  state.drop_time = time;
  state.dropping = true;
  if (state.have_paths)
    finish_drop(state);
  return TRUE;
}

void on_data_received(GtkWidget*, GdkDragContext* context, gint, gint, GtkSelectionData* data,
                      guint, guint, gpointer user_data) noexcept {
  auto& state = *static_cast<DropState*>(user_data);
  if (context != state.context)
    return;
  state.paths = local_paths(data);
  state.have_paths = true;
  if (state.dropping) {
    finish_drop(state);
  } else if (!state.entered) {
    send(state, "shell://drag-enter", true);
    state.entered = true;
  }
}

void free_state(gpointer data) noexcept {
  auto* state = static_cast<DropState*>(data);
  cancel_pending_leave(*state);
  delete state;
}

}  // namespace

void install_drop_handler(GtkWidget* window, WindowEventSink emit) {
  auto* state = new DropState;
  state->emit = std::move(emit);
  state->window = window;
  GtkTargetEntry targets[] = {{const_cast<gchar*>("text/uri-list"), 0, kUriListInfo}};
  // No default behaviour: the handlers decide, so that drags of anything but files are refused.
  gtk_drag_dest_set(window, static_cast<GtkDestDefaults>(0), targets, 1, GDK_ACTION_COPY);
  g_signal_connect(window, "drag-motion", G_CALLBACK(on_motion), state);
  g_signal_connect(window, "drag-leave", G_CALLBACK(on_leave), state);
  g_signal_connect(window, "drag-drop", G_CALLBACK(on_drop), state);
  g_signal_connect(window, "drag-data-received", G_CALLBACK(on_data_received), state);
  // The state lives as long as the window.
  g_object_set_data_full(G_OBJECT(window), "shell-drop-state", state, free_state);
}

}  // namespace shell::gtk
