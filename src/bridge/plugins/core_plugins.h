#pragma once
// The shell's core plugins: app, event, image, menu, path, resources, webview and window.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bridge/command.h"
#include "bridge/plugins/base_directory.h"
#include "bridge/plugins/event_hub.h"

namespace shell {

// The shell's own version, apart from the application's.
inline constexpr std::string_view kShellVersion = "0.1.0";

struct CorePluginContext {
  std::string app_name = "tarnivo";
  std::string app_version = "0.1.0";
  std::string identifier = "com.velmor.tarnivo";
  // The user's folders, which the path plugin names by number; the platform layer reads them.
  UserFolders user_folders;
  std::string shell_version = std::string(kShellVersion);
  // The installer format the program came in; none for a program run from its build.
  std::optional<std::string> bundle_type;
  // The event table the platform layer emits window events through. Required.
  std::shared_ptr<EventHub> events;
  // Page scripts of the window plugin (drag regions) and the web-view plugin (developer-tools
  // hotkey); empty adds none.
  std::string window_script;
  std::string webview_script;
  bool devtools = false;
  // Opens or closes the inspector; called only when developer tools are on.
  std::function<void(WebviewHandle&)> toggle_devtools;
};

// In registration order: "app", "event", "image", "menu", "path", "resources", "webview",
// "window".
std::vector<std::unique_ptr<Plugin>> make_core_plugins(const CorePluginContext& context);

}  // namespace shell
