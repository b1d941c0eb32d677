#pragma once
// A web view that records the scripts run in it and answers window queries from a fake window,
// and a way to call one core plugin command and read its answer.

#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "bridge/command.h"
#include "bridge/plugins/core_plugins.h"
#include "unit/bridge/plugins/fake_window.h"
#include "webview/webview.h"

namespace shell::testing {

class FakeWebview final : public WebviewHandle {
 public:
  explicit FakeWebview(std::string label = "main") : m_label(std::move(label)) {}
  std::string window_label() const override { return m_label; }
  std::string label() const override { return m_label; }
  bool alive() const override { return true; }
  void eval(std::string script) override { scripts.push_back(std::move(script)); }
  WindowControl& window() override { return fake_window; }
  // Deferred work runs at once, unless a test holds it to see what one turn batches.
  void defer(std::function<void()> work) override {
    if (hold_deferred)
      deferred.push_back(std::move(work));
    else
      work();
  }
  void run_deferred() {
    auto work = std::move(deferred);
    deferred.clear();
    for (auto& item : work)
      item();
  }

  std::vector<std::string> scripts;
  FakeWindow fake_window;
  bool hold_deferred = false;
  std::vector<std::function<void()>> deferred;

 private:
  std::string m_label;
};

// What one call gave: whether the plugin took it, and its answer.
struct Outcome {
  bool handled = false;
  std::optional<nlohmann::json> value;  // resolved
  std::optional<std::string> error;     // rejected, the text
};

class CorePlugins {
 public:
  explicit CorePlugins(CorePluginContext context = {}) {
    if (!context.events)
      context.events = std::make_shared<EventHub>();
    events = context.events;
    plugins = make_core_plugins(context);
  }

  Plugin& plugin(std::string_view name) {
    for (auto& plugin : plugins)
      if (plugin->name() == name)
        return *plugin;
    throw std::logic_error("no plugin " + std::string(name));
  }

  Outcome call(WebviewHandle& webview, std::string_view plugin_name, std::string command,
               Payload payload = nlohmann::json::object()) {
    Outcome outcome;
    auto responder = std::make_shared<CommandResponder>([&outcome](CommandResult result) {
      if (auto* json = std::get_if<JsonReply>(&result))
        outcome.value = nlohmann::json::parse(json->text);
      if (auto* error = std::get_if<ErrorReply>(&result))
        outcome.error = nlohmann::json::parse(error->json).get<std::string>();
    });
    Invocation invocation{webview, std::move(command), std::move(payload), {}, responder,
                          {},      m_permissions};
    outcome.handled = plugin(plugin_name).handle_command(invocation);
    return outcome;
  }

  std::shared_ptr<EventHub> events;
  std::vector<std::unique_ptr<Plugin>> plugins;

 private:
  permissions::ResolvedPermissionSet m_permissions{{}, {}, {}, {}, false};
};

}  // namespace shell::testing
