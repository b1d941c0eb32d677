// "window": queries of the window that holds the calling web view, and the maximize toggle
// of drag regions. Every command takes an optional "label"; this program has one window per
// web view, so a label other than the caller's window names no window.

#include <climits>
#include <cmath>

#include "bridge/plugins/command_table.h"
#include "bridge/plugins/plugin_factories.h"
#include "bridge/plugins/window_json.h"

namespace shell::plugins {
namespace {

using Json = nlohmann::json;
using Query = std::function<Json(WindowControl&)>;

// The label is compared with the window label, unlike the web view check, and a mismatch is
// answered with "window not found".
Result<WindowControl*> calling_window(Invocation& invocation, const CommandArgs& args) {
  auto label = args.optional_string("label");
  if (!label)
    return Error{label.error()};
  if (*label && **label != invocation.webview.window_label())
    return Error{"window not found: " + **label};
  return &invocation.webview.window();
}

// Wraps a query that cannot fail into a command. The label check always runs before the query
// touches the window.
CommandFunction on_window(Query query) {
  return
      [query = std::move(query)](Invocation& invocation, const CommandArgs& args) -> Result<Json> {
        auto window = calling_window(invocation, args);
        if (!window)
          return Error{window.error()};
        return query(**window);
      };
}

// Non-finite numbers and numbers beyond the int32 range are refused before flooring. The rest
// floor toward negative infinity, so 10.7 gives 10 and -0.5 gives -1. Because 2147483647.5 already
// fails the range check, the cast cannot overflow.
Result<std::int32_t> coordinate(const CommandArgs& args, std::string_view key) {
  auto number = args.number(key);
  if (!number)
    return Error{number.error()};
  if (!std::isfinite(*number) || *number < INT32_MIN || *number > INT32_MAX)
    return Error{args.invalid(key, "the coordinate lies outside the screen's range")};
  return static_cast<std::int32_t>(std::floor(*number));
}

}  // namespace

std::unique_ptr<Plugin> make_window_plugin(const CorePluginContext&) {
  std::map<std::string, CommandFunction, std::less<>> commands;
  commands["title"] = on_window([](WindowControl& window) { return Json(window.title()); });
  commands["inner_size"] =
      on_window([](WindowControl& window) { return to_json(window.inner_bounds().size); });
  commands["outer_size"] =
      on_window([](WindowControl& window) { return to_json(window.outer_bounds().size); });
  commands["inner_position"] =
      on_window([](WindowControl& window) { return to_json(window.inner_bounds().position); });
  commands["outer_position"] =
      on_window([](WindowControl& window) { return to_json(window.outer_bounds().position); });
  commands["scale_factor"] =
      on_window([](WindowControl& window) { return Json(window.scale_factor()); });
  commands["cursor_position"] =
      on_window([](WindowControl& window) { return to_json(window.cursor_position()); });
  // Any theme other than Dark is reported as "light".
  commands["theme"] = on_window([](WindowControl& window) {
    return Json(window.theme() == WindowTheme::Dark ? "dark" : "light");
  });
  commands["current_monitor"] =
      on_window([](WindowControl& window) { return to_json(window.current_monitor()); });
  commands["primary_monitor"] =
      on_window([](WindowControl& window) { return to_json(window.primary_monitor()); });
  // A window reporting no monitors yields an empty JSON array.
  commands["available_monitors"] = on_window([](WindowControl& window) {
    Json list = Json::array();
    for (const MonitorInfo& monitor : window.monitors())
      list.push_back(to_json(monitor));
    return list;
  });
  commands["monitor_from_point"] = [](Invocation& invocation,
                                      const CommandArgs& args) -> Result<Json> {
    // The label is checked before the coordinates, so a wrong label is the error reported even
    // when "x" or "y" is also bad.
    auto window = calling_window(invocation, args);
    if (!window)
      return Error{window.error()};
    auto x = coordinate(args, "x");
    if (!x)
      return Error{x.error()};
    auto y = coordinate(args, "y");
    if (!y)
      return Error{y.error()};
    // monitor_at chooses from the window's monitor list. Its result goes through a to_json
    // overload, so it may be written as null.
    return to_json(monitor_at((*window)->monitors(), {*x, *y}));
  };
  // Only the caller's own window label is ever listed.
  commands["get_all_windows"] = [](Invocation& invocation, const CommandArgs&) -> Result<Json> {
    return Json::array({invocation.webview.window_label()});
  };
  // Android activities and iOS scenes have no counterpart on this platform.
  commands["activity_name"] = on_window([](WindowControl&) { return Json(nullptr); });
  commands["scene_identifier"] = on_window([](WindowControl&) { return Json(nullptr); });
  commands["internal_toggle_maximize"] = on_window([](WindowControl& window) {
    window.toggle_maximize();
    return Json(nullptr);
  });

  // Pairs a command name with a pointer to a bool member of WindowState. Each command reads
  // window.state() at call time and answers with that one flag.
  struct Flag {
    const char* command;
    bool WindowState::*field;
  };
  // This loop registers twelve "is_" commands that differ only in the field they read.
  for (const Flag& flag :
       {Flag{"is_fullscreen", &WindowState::fullscreen},
        Flag{"is_minimized", &WindowState::minimized},
        Flag{"is_maximized", &WindowState::maximized}, Flag{"is_focused", &WindowState::focused},
        Flag{"is_decorated", &WindowState::decorated},
        Flag{"is_resizable", &WindowState::resizable},
        Flag{"is_maximizable", &WindowState::maximizable},
        Flag{"is_minimizable", &WindowState::minimizable},
        Flag{"is_closable", &WindowState::closable}, Flag{"is_visible", &WindowState::visible},
        Flag{"is_enabled", &WindowState::enabled},
        Flag{"is_always_on_top", &WindowState::always_on_top}})
    commands[flag.command] = on_window(
        [field = flag.field](WindowControl& window) { return Json(window.state().*field); });

  return std::make_unique<TablePlugin>("window", std::move(commands));
}

}  // namespace shell::plugins
