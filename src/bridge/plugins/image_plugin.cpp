// "image" is registered so that its granted commands reach a plugin, but none of its commands
// is built on this platform: the bridge answers each with "Command {} not found".

#include "bridge/plugins/command_table.h"
#include "bridge/plugins/plugin_factories.h"

namespace shell::plugins {

std::unique_ptr<Plugin> make_image_plugin(const CorePluginContext&) {
  return std::make_unique<TablePlugin>("image",
                                       std::map<std::string, CommandFunction, std::less<>>{});
}

}  // namespace shell::plugins
