#pragma once
// The window "main" behind the portable WindowControl.

#include <gtk/gtk.h>

#include "webview/window_control.h"

namespace shell::gtk {

// GTK knows no separate maximize or minimize switch, so those two come from the settings.
struct WindowButtons {
  bool maximizable = true;
  bool minimizable = true;
};

class GtkWindowControl final : public WindowControl {
 public:
  explicit GtkWindowControl(WindowButtons buttons);
  ~GtkWindowControl() override;

  // Weak references: the widgets may go first (a page's close request destroys the web view).
  void attach_window(GtkWindow* window);
  void attach_webview(GtkWidget* webview);

  std::string title() const override;
  PhysicalRect inner_bounds() const override;
  PhysicalRect outer_bounds() const override;
  PhysicalRect webview_bounds() const override;
  double scale_factor() const override;
  std::vector<MonitorInfo> monitors() const override;
  std::optional<MonitorInfo> current_monitor() const override;
  std::optional<MonitorInfo> primary_monitor() const override;
  PhysicalPosition cursor_position() const override;
  WindowTheme theme() const override;
  WindowState state() const override;
  void toggle_maximize() override;

 private:
  WindowButtons m_buttons;
  mutable GWeakRef m_window;
  mutable GWeakRef m_webview;
};

}  // namespace shell::gtk
