// "webview": the calling web view's labels and bounds, and the developer-tools toggle of the
// hotkey script.

#include "bridge/plugins/command_table.h"
#include "bridge/plugins/plugin_factories.h"
#include "bridge/plugins/window_json.h"

namespace shell::plugins {
namespace {

using Json = nlohmann::json;

// No label means the caller. A label is accepted only when it equals the calling web view's own
// label, because the caller's window is the only one this reaches.
Result<WindowControl*> calling_webview_window(Invocation& invocation, const CommandArgs& args) {
  auto label = args.optional_string("label");
  if (!label)
    return Error{label.error()};
  if (*label && **label != invocation.webview.label())
    return Error{"webview not found: " + **label};
  return &invocation.webview.window();
}

}  // namespace

std::unique_ptr<Plugin> make_webview_plugin(const CorePluginContext& context) {
  std::map<std::string, CommandFunction, std::less<>> commands;
  // The list always holds exactly one entry: the calling web view and the label of its window.
  commands["get_all_webviews"] = [](Invocation& invocation, const CommandArgs&) -> Result<Json> {
    return Json::array({{{"label", invocation.webview.label()},
                         {"windowLabel", invocation.webview.window_label()}}});
  };
  commands["webview_position"] = [](Invocation& invocation,
                                    const CommandArgs& args) -> Result<Json> {
    auto window = calling_webview_window(invocation, args);
    if (!window)
      return Error{window.error()};
    // The position is read from the window's web view bounds. webview_size below reads the size
    // from the same bounds.
    return to_json((*window)->webview_bounds().position);
  };
  commands["webview_size"] = [](Invocation& invocation, const CommandArgs& args) -> Result<Json> {
    auto window = calling_webview_window(invocation, args);
    if (!window)
      return Error{window.error()};
    return to_json((*window)->webview_bounds().size);
  };
  // With developer tools off in the settings the hotkey must open nothing, yet the page's
  // call still succeeds.
  commands["internal_toggle_devtools"] =
      [devtools = context.devtools, toggle = context.toggle_devtools](
          Invocation& invocation, const CommandArgs&) -> Result<Json> {
    // The toggle runs only when developer tools are enabled and a toggle function was supplied.
    // Either way the answer is null.
    if (devtools && toggle)
      toggle(invocation.webview);
    return Json(nullptr);
  };
  return std::make_unique<TablePlugin>("webview", std::move(commands));
}

}  // namespace shell::plugins
