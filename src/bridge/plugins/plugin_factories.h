/*
 * Declares the eight core-plugin factories, each taking the shared CorePluginContext and handing
 * back a Plugin the caller owns. Some factories ignore the context entirely; the window, image and
 * resources factories never name its parameter.
 */
#pragma once
// One factory per core plugin, each defined in the plugin's own file.

#include <memory>

#include "bridge/plugins/core_plugins.h"

namespace shell::plugins {

// The factories are independent of one another, so the order in which a caller builds the plugins
// does not matter to these declarations.
std::unique_ptr<Plugin> make_app_plugin(const CorePluginContext& context);
std::unique_ptr<Plugin> make_event_plugin(const CorePluginContext& context);
std::unique_ptr<Plugin> make_image_plugin(const CorePluginContext& context);
std::unique_ptr<Plugin> make_menu_plugin(const CorePluginContext& context);
std::unique_ptr<Plugin> make_path_plugin(const CorePluginContext& context);
std::unique_ptr<Plugin> make_resources_plugin(const CorePluginContext& context);
std::unique_ptr<Plugin> make_webview_plugin(const CorePluginContext& context);
std::unique_ptr<Plugin> make_window_plugin(const CorePluginContext& context);

}  // namespace shell::plugins
