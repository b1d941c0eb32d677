// Window queries answered from GTK and GDK. GDK speaks in application pixels; everything
// handed out is multiplied by the scale factor of the window or of the monitor concerned.

#include "gtk/window_control.h"

#include <cmath>
#include <string_view>

#include "gtk/glib_ptr.h"
#include "gtk/gobject_ptr.h"

namespace shell::gtk {
namespace {

// Negative coordinates stay negative, as they do for a monitor left of or above the primary one.
std::int32_t physical(int logical, int scale) {
  return logical * scale;
}
// A zero or negative length becomes 0 rather than wrapping around as unsigned; for example, width
// 800 at scale 2 gives 1600, and -1 gives 0.
std::uint32_t physical_length(int logical, int scale) {
  return logical > 0 ? static_cast<std::uint32_t>(logical) * static_cast<std::uint32_t>(scale) : 0;
}

// For example, {x 10, y 20, width 800, height 600} at scale 2 becomes position {20, 40} and size
// {1600, 1200}.
PhysicalRect physical_rect(const GdkRectangle& rect, int scale) {
  return {{physical(rect.x, scale), physical(rect.y, scale)},
          {physical_length(rect.width, scale), physical_length(rect.height, scale)}};
}

// Uses the monitor's own scale factor, not the window's. Without a model name, the monitor at
// index 1 is called "monitor 1".
MonitorInfo monitor_info(GdkMonitor* monitor, int index) {
  MonitorInfo info;
  const char* model = gdk_monitor_get_model(monitor);
  info.name = model && *model ? model : "monitor " + std::to_string(index);
  int scale = gdk_monitor_get_scale_factor(monitor);
  GdkRectangle geometry;
  gdk_monitor_get_geometry(monitor, &geometry);
  GdkRectangle work_area;
  gdk_monitor_get_workarea(monitor, &work_area);
  info.bounds = physical_rect(geometry, scale);
  info.work_area = physical_rect(work_area, scale);
  info.scale_factor = scale;
  return info;
}

// Returns 0 when the monitor is not in the display's list, which cannot be told apart from the
// first monitor.
int monitor_index(GdkDisplay* display, GdkMonitor* wanted) {
  int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i)
    if (gdk_display_get_monitor(display, i) == wanted)
      return i;
  return 0;
}

// g_weak_ref_get returns a new strong reference or null; adopting it keeps the widget alive for
// the call and releases it afterwards.
template <class T>
GObjectPtr<T> get(GWeakRef& ref) {
  return GObjectPtr<T>::adopt(static_cast<T*>(g_weak_ref_get(&ref)));
}

}  // namespace

// Both weak references must be initialised before any get or set; they stay empty until
// attach_window and attach_webview are called.
GtkWindowControl::GtkWindowControl(WindowButtons buttons) : m_buttons(buttons) {
  g_weak_ref_init(&m_window, nullptr);
  g_weak_ref_init(&m_webview, nullptr);
}

// Each GWeakRef must be cleared before its memory goes, or GObject keeps a registration that
// points into this freed object.
GtkWindowControl::~GtkWindowControl() {
  g_weak_ref_clear(&m_window);
  g_weak_ref_clear(&m_webview);
}

// Replaces any window attached before.
void GtkWindowControl::attach_window(GtkWindow* window) {
  g_weak_ref_set(&m_window, window);
}
void GtkWindowControl::attach_webview(GtkWidget* webview) {
  g_weak_ref_set(&m_webview, webview);
}

std::string GtkWindowControl::title() const {
  auto window = get<GtkWindow>(m_window);
  const char* title = window ? gtk_window_get_title(window.get()) : nullptr;
  return title ? title : "";
}

// Falls back to 1 once the window is gone.
double GtkWindowControl::scale_factor() const {
  auto window = get<GtkWidget>(m_window);
  return window ? gtk_widget_get_scale_factor(window.get()) : 1;
}

// Once realised, the origin is the GdkWindow's position in root coordinates. Before that, only the
// size is known and the origin stays at 0,0.
PhysicalRect GtkWindowControl::inner_bounds() const {
  auto window = get<GtkWidget>(m_window);
  if (!window)
    return {};
  int scale = gtk_widget_get_scale_factor(window.get());
  GdkWindow* gdk = gtk_widget_get_window(window.get());
  GdkRectangle rect{0, 0, 0, 0};
  if (gdk) {
    gdk_window_get_origin(gdk, &rect.x, &rect.y);
    rect.width = gdk_window_get_width(gdk);
    rect.height = gdk_window_get_height(gdk);
  } else {
    gtk_window_get_size(GTK_WINDOW(window.get()), &rect.width, &rect.height);
  }
  return physical_rect(rect, scale);
}

// The frame extents include the window manager's decorations. An unrealised window has none, so
// the inner bounds are returned instead.
PhysicalRect GtkWindowControl::outer_bounds() const {
  auto window = get<GtkWidget>(m_window);
  if (!window)
    return {};
  GdkWindow* gdk = gtk_widget_get_window(window.get());
  if (!gdk)
    return inner_bounds();
  GdkRectangle rect;
  gdk_window_get_frame_extents(gdk, &rect);
  return physical_rect(rect, gtk_widget_get_scale_factor(window.get()));
}

// Reports the allocation GTK last gave the web view, scaled by the web view's own factor.
PhysicalRect GtkWindowControl::webview_bounds() const {
  auto webview = get<GtkWidget>(m_webview);
  if (!webview)
    return {};
  GtkAllocation allocation;
  gtk_widget_get_allocation(webview.get(), &allocation);
  return physical_rect(allocation, gtk_widget_get_scale_factor(webview.get()));
}

// The primary monitor is moved to the front, and the rest keep the display's order. Each name
// fallback uses the monitor's index in the display's list, not its place in the result.
std::vector<MonitorInfo> GtkWindowControl::monitors() const {
  std::vector<MonitorInfo> result;
  GdkDisplay* display = gdk_display_get_default();
  if (!display)
    return result;
  GdkMonitor* primary = gdk_display_get_primary_monitor(display);
  int count = gdk_display_get_n_monitors(display);
  for (int i = 0; i < count; ++i) {
    GdkMonitor* monitor = gdk_display_get_monitor(display, i);
    if (monitor == primary)
      result.insert(result.begin(), monitor_info(monitor, i));
    else
      result.push_back(monitor_info(monitor, i));
  }
  return result;
}

// Empty while the window is gone or not yet realised. Otherwise it is the monitor GDK picks for
// the window, holding the largest part of it.
std::optional<MonitorInfo> GtkWindowControl::current_monitor() const {
  auto window = get<GtkWidget>(m_window);
  GdkDisplay* display = gdk_display_get_default();
  GdkWindow* gdk = window ? gtk_widget_get_window(window.get()) : nullptr;
  if (!display || !gdk)
    return std::nullopt;
  GdkMonitor* monitor = gdk_display_get_monitor_at_window(display, gdk);
  if (!monitor)
    return std::nullopt;
  return monitor_info(monitor, monitor_index(display, monitor));
}

std::optional<MonitorInfo> GtkWindowControl::primary_monitor() const {
  GdkDisplay* display = gdk_display_get_default();
  if (!display)
    return std::nullopt;
  // X servers without RandR name no primary monitor; the first one stands in for it.
  GdkMonitor* monitor = gdk_display_get_primary_monitor(display);
  if (!monitor && gdk_display_get_n_monitors(display) > 0)
    monitor = gdk_display_get_monitor(display, 0);
  if (!monitor)
    return std::nullopt;
  return monitor_info(monitor, monitor_index(display, monitor));
}

// GDK reports the pointer in application pixels. It is scaled by the factor of the monitor under
// it, so x 100 on a scale-2 monitor becomes 200, and it falls back to scale 1 off any monitor.
PhysicalPosition GtkWindowControl::cursor_position() const {
  GdkDisplay* display = gdk_display_get_default();
  GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr;
  GdkDevice* pointer = seat ? gdk_seat_get_pointer(seat) : nullptr;
  if (!pointer)
    return {};
  GdkScreen* screen = nullptr;
  int x = 0;
  int y = 0;
  gdk_device_get_position(pointer, &screen, &x, &y);
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(display, x, y);
  int scale = monitor ? gdk_monitor_get_scale_factor(monitor) : 1;
  return {physical(x, scale), physical(y, scale)};
}

// Without GTK settings, the theme is reported as light.
WindowTheme GtkWindowControl::theme() const {
  GtkSettings* settings = gtk_settings_get_default();
  if (!settings)
    return WindowTheme::Light;
  gboolean prefer_dark = FALSE;
  gchar* raw_theme_name = nullptr;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name",
               &raw_theme_name, nullptr);
  // g_object_get hands out its own copy of the theme name; the wrapper frees it.
  GTextPtr theme_name(raw_theme_name);
  // Dark variants of GTK themes are named "<theme>-dark" or "<theme>:dark" by convention.
  std::string name = theme_name ? theme_name.get() : "";
  // Lowercasing lets "Adwaita-Dark" become "adwaita-dark", which matches "-dark".
  for (char& c : name)
    c = static_cast<char>(g_ascii_tolower(c));
  bool dark = prefer_dark || name.ends_with("-dark") || name.ends_with(":dark");
  return dark ? WindowTheme::Dark : WindowTheme::Light;
}

// When the window is gone, only visible is set, to false; every other field keeps WindowState's
// defaults.
WindowState GtkWindowControl::state() const {
  WindowState state;
  auto window = get<GtkWidget>(m_window);
  if (!window) {
    state.visible = false;
    return state;
  }
  GtkWindow* gtk_window = GTK_WINDOW(window.get());
  GdkWindow* gdk = gtk_widget_get_window(window.get());
  // An unrealised window has no state flags, so fullscreen, minimised, maximised and always-on-top
  // all read false.
  GdkWindowState flags = gdk ? gdk_window_get_state(gdk) : GdkWindowState{};
  state.fullscreen = flags & GDK_WINDOW_STATE_FULLSCREEN;
  state.minimized = flags & GDK_WINDOW_STATE_ICONIFIED;
  state.maximized = flags & GDK_WINDOW_STATE_MAXIMIZED;
  state.always_on_top = flags & GDK_WINDOW_STATE_ABOVE;
  state.focused = gtk_window_is_active(gtk_window);
  state.decorated = gtk_window_get_decorated(gtk_window);
  state.resizable = gtk_window_get_resizable(gtk_window);
  // GTK has no such per-window switch, so these two are the settings given to the constructor.
  state.maximizable = m_buttons.maximizable;
  state.minimizable = m_buttons.minimizable;
  state.closable = gtk_window_get_deletable(gtk_window);
  state.visible = gtk_widget_get_visible(window.get());
  state.enabled = gtk_widget_get_sensitive(window.get());
  return state;
}

// Reads state(), which takes its own reference to the window, so the maximised flag decides
// whether to unmaximise or maximise.
void GtkWindowControl::toggle_maximize() {
  auto window = get<GtkWindow>(m_window);
  if (!window)
    return;
  // A window that may not be resized or maximized stays as it is, as its buttons say.
  WindowState current = state();
  if (!current.resizable || !current.maximizable)
    return;
  if (current.maximized)
    gtk_window_unmaximize(window.get());
  else
    gtk_window_maximize(window.get());
}

}  // namespace shell::gtk
