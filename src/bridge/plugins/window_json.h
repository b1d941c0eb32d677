/*
 * Converts window geometry into the JSON objects used in answers, with fixed field names. A
 * monitor nests its bounds as "size" and "position" and its work area as a nested object. An
 * absent optional monitor is written as null.
 */
#pragma once
// How window sizes, positions and monitors are written in answers.

#include <nlohmann/json.hpp>

#include "webview/window_control.h"

namespace shell::plugins {

inline nlohmann::json to_json(const PhysicalSize& size) {
  return {{"width", size.width}, {"height", size.height}};
}
inline nlohmann::json to_json(const PhysicalPosition& position) {
  return {{"x", position.x}, {"y", position.y}};
}
inline nlohmann::json to_json(const MonitorInfo& monitor) {
  return {{"name", monitor.name},
          {"size", to_json(monitor.bounds.size)},
          {"position", to_json(monitor.bounds.position)},
          {"scaleFactor", monitor.scale_factor},
          {"workArea",
           {{"position", to_json(monitor.work_area.position)},
            {"size", to_json(monitor.work_area.size)}}}};
}
inline nlohmann::json to_json(const std::optional<MonitorInfo>& monitor) {
  return monitor ? to_json(*monitor) : nlohmann::json(nullptr);
}

}  // namespace shell::plugins
