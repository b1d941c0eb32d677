/*
 * Builds the core plugins from one shared context, in the fixed order the header promises, and
 * calls fail_fast before building any of them when the context has no event hub.
 */
#include "bridge/plugins/core_plugins.h"

#include "base/fatal.h"
#include "bridge/plugins/plugin_factories.h"

namespace shell {

std::vector<std::unique_ptr<Plugin>> make_core_plugins(const CorePluginContext& context) {
  if (!context.events)
    fail_fast("the core plugins need an event hub");
  std::vector<std::unique_ptr<Plugin>> result;
  // Every factory gets the same context, so all plugins share its one EventHub.
  for (auto make :
       {plugins::make_app_plugin, plugins::make_event_plugin, plugins::make_image_plugin,
        plugins::make_menu_plugin, plugins::make_path_plugin, plugins::make_resources_plugin,
        plugins::make_webview_plugin, plugins::make_window_plugin})
    result.push_back(make(context));
  return result;
}

}  // namespace shell
