#pragma once
// The portable application: answers the platform layer's questions (page scripts, scheme
// requests, posted messages) from the Context, the bridge and the plugins.

#include <memory>
#include <string>
#include <vector>

#include "bridge/bridge.h"
#include "bridge/plugins/event_hub.h"
#include "context/context.h"
#include "lib/app_description.h"
#include "opener/system_opener.h"
#include "webview/host.h"

namespace shell {

class ShellApp final : public WebviewHost {
 public:
  // `executor` says where the bridge reads, parses and writes large calls.
  ShellApp(AppDescription description, Context context, Executor& executor = inline_executor());

  const Context& context() const { return m_context; }

  std::vector<std::string> page_scripts(const WebviewHandle& webview) override;
  void handle_scheme_request(std::string_view scheme, SchemeRequest request, WebviewHandle& webview,
                             SchemeReplySink reply) override;
  void handle_message(std::string text, std::string source_url, WebviewHandle& webview) override;
  void handle_oversized_message(WebviewHandle& webview) override;
  NavigationPolicy decide_navigation(const Navigation& navigation, WebviewHandle& webview) override;
  void document_started(WebviewHandle& webview) override;
  void emit_window_event(WebviewHandle& webview, std::string_view name,
                         const nlohmann::json& payload) override;

 private:
  Context m_context;
  std::string m_bridge_transport_script;
  std::vector<std::string> m_plugin_scripts;
  std::shared_ptr<EventHub> m_events;
  std::shared_ptr<opener::SystemOpener> m_system_opener;
  Bridge m_bridge;
};

}  // namespace shell
