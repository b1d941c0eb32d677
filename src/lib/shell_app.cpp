#include "lib/shell_app.h"

#include "base/origin.h"
#include "base/task_pool.h"
#include "bridge/plugins/core_plugins.h"
#include "context/permissions/permission_data.h"
#include "opener/opener.h"
#include "scripts/page_scripts.h"
#include "webview/page_request.h"
#include "webview/read_ahead_body.h"

namespace shell {
namespace {

// A streamed file is decoded up to 2 MiB ahead of WebKit, which reads 8 KiB at a time: a
// little more than the decoder's window (1 MiB), which it fills in one go before handing out
// any of it, so that WebKit seldom waits for the next window.
constexpr std::size_t kReadAheadBlock = 512 * 1024;
constexpr std::size_t kReadAheadBlocks = 4;

}  // namespace

ShellApp::ShellApp(AppDescription description, Context context, Executor& executor)
    : m_context(std::move(context)),
      m_bridge_transport_script(std::move(description.bridge_transport_script)),
      m_events(std::make_shared<EventHub>()),
      m_system_opener(std::move(description.system_opener)),
      m_bridge(std::move(description.invoke_key), m_context.permissions->resolved,
               std::move(description.command_handler), executor) {
  m_bridge.set_app_command_thread(description.command_thread);
  // Plugins of the application come first, then the core ones; their page scripts keep that
  // order.
  for (auto& plugin : description.plugins) {
    if (!plugin->page_script().empty())
      m_plugin_scripts.emplace_back(plugin->page_script());
    m_bridge.register_plugin(std::move(plugin));
  }
  CorePluginContext core;
  core.app_name = m_context.package.name;
  core.app_version = m_context.settings.version;
  core.identifier = m_context.settings.identifier;
  core.user_folders = std::move(description.user_folders);
  core.events = m_events;
  core.devtools = m_context.main_window().devtools.value_or(false);
  for (auto& plugin : make_core_plugins(core))
    m_bridge.register_plugin(std::move(plugin));
}

std::vector<std::string> ShellApp::page_scripts(const WebviewHandle& webview) {
  PageScriptInputs inputs;
  inputs.window_label = webview.window_label();
  inputs.webview_label = webview.label();
  inputs.bridge_transport_script = m_bridge_transport_script;
  inputs.freeze_prototype = m_context.settings.freeze_prototype;
  inputs.global_api = m_context.settings.global_script_interface;
  inputs.plugin_scripts = m_plugin_scripts;
  inputs.global_page_scripts = m_context.global_page_scripts;
  return page_script_set(inputs);
}

void ShellApp::handle_scheme_request(std::string_view scheme, SchemeRequest request,
                                     WebviewHandle& webview, SchemeReplySink reply) {
  if (scheme == kBridgeScheme) {
    m_bridge.handle_bridge_request(std::move(request), webview, std::move(reply));
    return;
  }
  // Small files cost less to decode than a trip to a worker, and large ones decode while
  // WebKit reads them: both are answered at once. A large file that has to be decoded whole
  // first (a page whose bytes are not valid UTF-8) would hold the UI thread, so it is decoded
  // on a worker. The table is immutable and each request owns its buffer or stream. Page
  // requests carry no body the shell wants, so it is never read.
  if (page_request_is_quick(m_context.assets, request.url, kStreamLargeFiles)) {
    SchemeReply page = serve_page_request(m_context.assets, request.url, kStreamLargeFiles);
    // A worker decodes ahead of WebKit's reads, which then only copy bytes on the UI thread.
    if (page.body_stream)
      page.body_stream = std::make_shared<ReadAheadBody>(std::move(page.body_stream),
                                                         kReadAheadBlock, kReadAheadBlocks);
    reply(std::move(page));
    return;
  }
  spawn_task([this, url = std::move(request.url), reply = std::move(reply)] {
    reply(serve_page_request(m_context.assets, url, kStreamLargeFiles));
  });
}

void ShellApp::handle_message(std::string text, std::string source_url, WebviewHandle& webview) {
  m_bridge.handle_bridge_message(std::move(text), std::move(source_url), webview);
}

void ShellApp::handle_oversized_message(WebviewHandle& webview) {
  m_bridge.handle_oversized_message(webview);
}

NavigationPolicy ShellApp::decide_navigation(const Navigation& navigation, WebviewHandle& webview) {
  // Addresses the web view cannot show go where open_url from the shell's own page would send
  // them, checked against the same grants and scope.
  NavigationPolicy policy = navigation_policy(navigation, [&](std::string_view url) {
    return m_system_opener && opener::admits_url(m_context.permissions->resolved,
                                                 webview.window_label(), webview.label(), url);
  });
  // No page waits for the outcome: a failed launch leaves the page as it is.
  if (policy == NavigationPolicy::HandOver)
    m_system_opener->open(navigation.url, std::nullopt, [](Result<void>) {});
  return policy;
}

void ShellApp::document_started(WebviewHandle& webview) {
  m_events->forget_webview(webview);
}

void ShellApp::emit_window_event(WebviewHandle& webview, std::string_view name,
                                 const nlohmann::json& payload) {
  m_events->emit_event(webview, name, payload);
}

}  // namespace shell
