// "event": pages listen to, unlisten from and emit events; delivery is the EventHub's.

#include "bridge/plugins/command_table.h"
#include "bridge/plugins/plugin_factories.h"

namespace shell::plugins {
namespace {

using Json = nlohmann::json;

// A missing or non-text name returns the reader's own error; a bad alphabet is reported as an
// invalid `event`.
Result<std::string> event_name(const CommandArgs& args) {
  auto event = args.string("event");
  if (!event)
    return event;
  if (auto checked = check_event_name(*event); !checked)
    return Error{args.invalid("event", checked.error())};
  return event;
}

Result<EventTarget> target(const CommandArgs& args) {
  auto value = args.value("target");
  if (!value)
    return Error{value.error()};
  auto parsed = parse_event_target(*value);
  if (!parsed)
    return Error{args.invalid("target", parsed.error())};
  return parsed;
}

// A missing payload, or one the reader refuses, becomes null instead of an error.
Json payload(const CommandArgs& args) {
  auto value = args.optional_value("payload");
  return value && *value ? **value : Json(nullptr);
}

// "listen" answers only once the listener's record is on its way to the page, which may be
// later in the turn; the other commands answer at once from the table.
class EventPlugin final : public TablePlugin {
 public:
  EventPlugin(std::shared_ptr<EventHub> hub,
              std::map<std::string, CommandFunction, std::less<>> commands)
      : TablePlugin("event", std::move(commands)), m_hub(std::move(hub)) {}

  // listen cannot answer from the table, because its answer is the event id that the hub reports
  // later.
  bool handle_command(Invocation& invocation) override {
    if (invocation.command != "listen")
      return TablePlugin::handle_command(invocation);
    CommandArgs args(invocation.command, invocation.payload);
    auto event = event_name(args);
    if (!event)
      return rejected(invocation, event.error());
    auto listener_target = target(args);
    if (!listener_target)
      return rejected(invocation, listener_target.error());
    auto handler = args.u32("handler");
    if (!handler)
      return rejected(invocation, handler.error());
    // The responder is captured so that the hub's callback can answer after this returns, from
    // add_records or from forget_webview.
    m_hub->listen(invocation.webview, std::move(*event), std::move(*listener_target), *handler,
                  [responder = invocation.responder](std::uint32_t event_id) {
                    resolve(*responder, Json(event_id));
                  });
    // True with no answer yet: the command is taken, and the callback answers it.
    return true;
  }

 private:
  // Always true, since a refused command still belongs to this plugin.
  static bool rejected(Invocation& invocation, const std::string& text) {
    reject(*invocation.responder, text);
    return true;
  }

  std::shared_ptr<EventHub> m_hub;
};

}  // namespace

std::unique_ptr<Plugin> make_event_plugin(const CorePluginContext& context) {
  std::shared_ptr<EventHub> hub = context.events;
  std::map<std::string, CommandFunction, std::less<>> commands;
  // An unknown id still resolves with null, because the hub ignores it.
  commands["unlisten"] = [hub](Invocation&, const CommandArgs& args) -> Result<Json> {
    auto event = event_name(args);
    if (!event)
      return Error{event.error()};
    auto id = args.u32("eventId");
    if (!id)
      return Error{id.error()};
    hub->unlisten(*event, *id);
    return Json(nullptr);
  };
  commands["emit"] = [hub](Invocation&, const CommandArgs& args) -> Result<Json> {
    auto event = event_name(args);
    if (!event)
      return Error{event.error()};
    hub->emit(*event, payload(args));
    return Json(nullptr);
  };
  commands["emit_to"] = [hub](Invocation&, const CommandArgs& args) -> Result<Json> {
    // The target is read before the name, so with both wrong the target's error is reported.
    auto event_target = target(args);
    if (!event_target)
      return Error{event_target.error()};
    auto event = event_name(args);
    if (!event)
      return Error{event.error()};
    hub->emit_to(*event_target, *event, payload(args));
    return Json(nullptr);
  };
  return std::make_unique<EventPlugin>(hub, std::move(commands));
}

}  // namespace shell::plugins
