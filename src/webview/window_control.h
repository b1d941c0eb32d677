#pragma once
// The window that holds a web view, as portable code queries and drives it. Sizes and
// positions are physical pixels: logical pixels times the scale factor of the window's
// monitor. The platform layer implements it; window commands and tests use it.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace shell {

struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PhysicalSize&, const PhysicalSize&) = default;
};

struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const PhysicalPosition&, const PhysicalPosition&) = default;
};

struct PhysicalRect {
  PhysicalPosition position;
  PhysicalSize size;
  friend bool operator==(const PhysicalRect&, const PhysicalRect&) = default;
};

struct MonitorInfo {
  std::string name;
  PhysicalRect bounds;
  // The part of the monitor that panels and docks leave to windows.
  PhysicalRect work_area;
  double scale_factor = 1;
  friend bool operator==(const MonitorInfo&, const MonitorInfo&) = default;
};

enum class WindowTheme { Light, Dark };

struct WindowState {
  bool fullscreen = false;
  bool minimized = false;
  bool maximized = false;
  bool focused = false;
  bool decorated = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool visible = true;
  bool enabled = true;
  bool always_on_top = false;
};

// Called on the UI thread only: the bridge calls plugins there, and the platform's window
// state is not safe to read from elsewhere.
class WindowControl {
 public:
  virtual ~WindowControl() = default;

  virtual std::string title() const = 0;
  // The client area, without the frame that the window manager adds.
  virtual PhysicalRect inner_bounds() const = 0;
  // The window with its frame.
  virtual PhysicalRect outer_bounds() const = 0;
  // The web view's area, relative to the window's client area.
  virtual PhysicalRect webview_bounds() const = 0;
  virtual double scale_factor() const = 0;
  // Every monitor, the primary one first when the platform knows it.
  virtual std::vector<MonitorInfo> monitors() const = 0;
  // The monitor that holds the larger part of the window, if any.
  virtual std::optional<MonitorInfo> current_monitor() const = 0;
  virtual std::optional<MonitorInfo> primary_monitor() const = 0;
  // The pointer, in physical screen coordinates.
  virtual PhysicalPosition cursor_position() const = 0;
  virtual WindowTheme theme() const = 0;
  virtual WindowState state() const = 0;

  // Maximizes a restored window and restores a maximized one. The window manager carries it
  // out later, so state() may not show the change at once.
  virtual void toggle_maximize() = 0;
};

// The monitor whose bounds hold the physical screen point, if any.
std::optional<MonitorInfo> monitor_at(const std::vector<MonitorInfo>& monitors,
                                      PhysicalPosition point);

}  // namespace shell
