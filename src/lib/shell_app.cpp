#include "lib/shell_app.h"

#include "webview/origin.h"
#include "webview/page_request.h"

namespace shell {

ShellApp::ShellApp(AppDescription description, Context context)
    : m_description(std::move(description)), m_context(std::move(context)) {}

std::vector<std::string> ShellApp::page_scripts(const WebviewHandle&) {
  std::vector<std::string> scripts;
  for (const std::string& script : m_context.global_page_scripts)
    if (!script.empty()) scripts.push_back(script);
  return scripts;
}

void ShellApp::handle_scheme_request(std::string_view scheme, SchemeRequest request,
                                     WebviewHandle&, SchemeReplySink reply) {
  if (scheme == kPageScheme) {
    reply(serve_page_request(m_context.assets, request.url));
    return;
  }
  SchemeReply refused;
  refused.status = 404;
  reply(std::move(refused));
}

void ShellApp::handle_message(std::string, std::string, WebviewHandle&) {}

void ShellApp::webview_created(WebviewHandle&) {}

}  // namespace shell
