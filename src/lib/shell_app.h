#pragma once
// The portable application: answers the platform layer's questions (page scripts, scheme
// requests, posted messages) from the Context and the application description.

#include "context/context.h"
#include "lib/app_description.h"
#include "webview/host.h"

namespace shell {

class ShellApp final : public WebviewHost {
 public:
  ShellApp(AppDescription description, Context context);

  const Context& context() const { return m_context; }

  std::vector<std::string> page_scripts(const WebviewHandle& webview) override;
  void handle_scheme_request(std::string_view scheme, SchemeRequest request, WebviewHandle& webview,
                             SchemeReplySink reply) override;
  void handle_message(std::string text, std::string source_url, WebviewHandle& webview) override;
  void webview_created(WebviewHandle& webview) override;

 private:
  AppDescription m_description;
  Context m_context;
};

}  // namespace shell
