// "resources": closing native objects that pages hold by id. The shell makes no such objects
// (images and menus are not built on this platform), so every id is unknown.

#include "bridge/plugins/command_table.h"
#include "bridge/plugins/plugin_factories.h"

namespace shell::plugins {

std::unique_ptr<Plugin> make_resources_plugin(const CorePluginContext&) {
  std::map<std::string, CommandFunction, std::less<>> commands;
  commands["close"] = [](Invocation&, const CommandArgs& args) -> Result<nlohmann::json> {
    auto rid = args.u32("rid");
    if (!rid)
      return Error{rid.error()};
    return Error{"resource id " + std::to_string(*rid) + " is invalid"};
  };
  return std::make_unique<TablePlugin>("resources", std::move(commands));
}

}  // namespace shell::plugins
