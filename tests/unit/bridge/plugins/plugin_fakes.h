/*
 * Test helper that builds the core plugins from a context and runs one command at a time.
 * CorePlugins finds a plugin by name and passes it an Invocation whose responder parses the reply
 * into an Outcome. Tests reach the shared EventHub through the public events member, to emit
 * native events or forget a web view.
 */
#pragma once
// A way to call one core plugin command and read its answer (the web view is
// support/fake_webview.h's).

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "bridge/command.h"
#include "bridge/plugins/core_plugins.h"
#include "support/fake_webview.h"

namespace shell::testing {

// What one call gave: whether the plugin took it, and its answer.
struct Outcome {
  bool handled = false;
  std::optional<nlohmann::json> value;  // resolved
  std::optional<std::string> error;     // rejected, the text
};

class CorePlugins {
 public:
  explicit CorePlugins(CorePluginContext context = {}) {
    // Without a hub in the context a fresh one is made, so events is never null and the test
    // shares the plugins' hub.
    if (!context.events)
      context.events = std::make_shared<EventHub>();
    events = context.events;
    plugins = make_core_plugins(context);
  }

  Plugin& plugin(std::string_view name) {
    for (auto& plugin : plugins)
      if (plugin->name() == name)
        return *plugin;
    // An unknown name throws std::logic_error, so a misspelled plugin fails the test.
    throw std::logic_error("no plugin " + std::string(name));
  }

  Outcome call(WebviewHandle& webview, std::string_view plugin_name, std::string command,
               Payload payload = nlohmann::json::object()) {
    Outcome outcome;
    // A JSON reply's text is parsed into value, and an error reply's JSON is read as a string into
    // error.
    auto responder = std::make_shared<CommandResponder>([&outcome](CommandResult result) {
      if (auto* json = std::get_if<JsonReply>(&result))
        outcome.value = nlohmann::json::parse(json->text);
      if (auto* error = std::get_if<ErrorReply>(&result))
        outcome.error = nlohmann::json::parse(error->json).get<std::string>();
    });
    Invocation invocation{webview, std::move(command), std::move(payload), {}, responder,
                          {},      m_permissions};
    // handled tells whether the plugin took the command. value or error is filled only if the
    // responder ran before handle_command returned.
    outcome.handled = plugin(plugin_name).handle_command(invocation);
    return outcome;
  }

  std::shared_ptr<EventHub> events;
  std::vector<std::unique_ptr<Plugin>> plugins;

 private:
  permissions::ResolvedPermissionSet m_permissions{{}, {}, {}, {}, false};
};

}  // namespace shell::testing
