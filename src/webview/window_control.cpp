#include "webview/window_control.h"

namespace shell {

std::optional<MonitorInfo> monitor_at(const std::vector<MonitorInfo>& monitors,
                                      PhysicalPosition point) {
  for (const MonitorInfo& monitor : monitors) {
    const PhysicalRect& bounds = monitor.bounds;
    // 64-bit sums: a monitor at the edge of the coordinate range must not wrap.
    std::int64_t right = std::int64_t{bounds.position.x} + bounds.size.width;
    std::int64_t bottom = std::int64_t{bounds.position.y} + bounds.size.height;
    if (point.x >= bounds.position.x && point.x < right && point.y >= bounds.position.y &&
        point.y < bottom)
      return monitor;
  }
  return std::nullopt;
}

}  // namespace shell
