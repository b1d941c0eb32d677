// "app": what the program is, and registration of page channels for application events.
// This platform raises no application events (they are the mobile back button and the like),
// so registered channels are kept but never written to.

#include <mutex>
#include <set>
#include <utility>

#include "bridge/channel.h"
#include "bridge/plugins/command_table.h"
#include "bridge/plugins/plugin_factories.h"

namespace shell::plugins {
namespace {

using Json = nlohmann::json;

Result<std::uint32_t> channel_id(const CommandArgs& args, std::string_view key) {
  auto text = args.string_ref(key);
  if (!text)
    return Error{text.error()};
  auto id = parse_channel_id(*text);
  if (!id)
    return Error{args.invalid(key, id.error())};
  return *id;
}

struct AppListeners {
  std::mutex mutex;
  std::set<std::pair<std::string, std::uint32_t>> channels;
};

}  // namespace

std::unique_ptr<Plugin> make_app_plugin(const CorePluginContext& context) {
  auto constant = [](Json value) {
    return [value = std::move(value)](Invocation&, const CommandArgs&) -> Result<Json> {
      return value;
    };
  };
  auto listeners = std::make_shared<AppListeners>();
  std::map<std::string, CommandFunction, std::less<>> commands;
  commands["version"] = constant(context.app_version);
  commands["name"] = constant(context.app_name);
  commands["identifier"] = constant(context.identifier);
  commands["shell_version"] = constant(kShellVersion);
  // The program runs from its build; no installer format it came in is known.
  commands["bundle_type"] = constant(nullptr);
  // The shell opens its one window from the settings and has no way to open another.
  commands["supports_multiple_windows"] = constant(false);
  commands["register_listener"] = [listeners](Invocation&,
                                              const CommandArgs& args) -> Result<Json> {
    auto event = args.string("event");
    if (!event)
      return Error{event.error()};
    auto handler = channel_id(args, "handler");
    if (!handler)
      return Error{handler.error()};
    std::lock_guard lock(listeners->mutex);
    listeners->channels.emplace(*event, *handler);
    return Json(nullptr);
  };
  commands["remove_listener"] = [listeners](Invocation&, const CommandArgs& args) -> Result<Json> {
    auto event = args.string("event");
    if (!event)
      return Error{event.error()};
    auto id = args.u32("channelId");
    if (!id)
      return Error{id.error()};
    std::lock_guard lock(listeners->mutex);
    if (listeners->channels.erase({*event, *id}) == 0)
      return Error{"no listener for event " + *event + " on channel " + std::to_string(*id)};
    return Json(nullptr);
  };
  // Nothing here touches the window or the web view.
  return std::make_unique<TablePlugin>("app", std::move(commands), CommandThread::Any);
}

}  // namespace shell::plugins
