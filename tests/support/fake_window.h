/*
 * Stands in for a window in tests: every query returns a public field as it stands, so a test can
 * change bounds, scale, monitors, cursor, theme or state between calls. The current monitor is
 * chosen by monitor_at from the inner position. The primary monitor is the first listed one, or
 * none when the list is empty.
 */
#pragma once
// A window that answers every query from fields a test sets, and counts maximize toggles.

#include <optional>
#include <string>
#include <vector>

#include "webview/window_control.h"

namespace shell::testing {

class FakeWindow final : public WindowControl {
 public:
  std::string title_text = "tarnivo";
  // With these defaults the frame adds 30 pixels above the inner area (10 to 40), 4 below (1244
  // against 1240) and 4 on the right.
  PhysicalRect inner{{10, 40}, {1600, 1200}};
  PhysicalRect outer{{10, 10}, {1604, 1234}};
  PhysicalRect webview{{0, 0}, {1600, 1200}};
  double scale = 2;
  // "left" spans x 0 to 3840 at scale 2, and "right" begins where it ends, at x 3840, at scale 1.
  std::vector<MonitorInfo> all_monitors{
      {"left", {{0, 0}, {3840, 2160}}, {{0, 32}, {3840, 2128}}, 2},
      {"right", {{3840, 0}, {1920, 1080}}, {{3840, 0}, {1920, 1080}}, 1}};
  PhysicalPosition cursor{100, 200};
  WindowTheme window_theme = WindowTheme::Dark;
  WindowState window_state;
  int toggles = 0;

  std::string title() const override { return title_text; }
  PhysicalRect inner_bounds() const override { return inner; }
  PhysicalRect outer_bounds() const override { return outer; }
  PhysicalRect webview_bounds() const override { return webview; }
  double scale_factor() const override { return scale; }
  std::vector<MonitorInfo> monitors() const override { return all_monitors; }
  std::optional<MonitorInfo> current_monitor() const override {
    return monitor_at(all_monitors, inner.position);
  }
  std::optional<MonitorInfo> primary_monitor() const override {
    if (all_monitors.empty())
      return std::nullopt;
    return all_monitors.front();
  }
  PhysicalPosition cursor_position() const override { return cursor; }
  WindowTheme theme() const override { return window_theme; }
  WindowState state() const override { return window_state; }
  // Each call flips maximized and counts once, so two calls give back the first state with toggles
  // at 2.
  void toggle_maximize() override {
    ++toggles;
    window_state.maximized = !window_state.maximized;
  }
};

}  // namespace shell::testing
