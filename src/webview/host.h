#pragma once
// The seam between the platform layer and the portable shell. The platform layer owns the
// window, the web view and the event loop; every decision is asked of the WebviewHost.

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "base/executor.h"
#include "base/result.h"
#include "context/context.h"
#include "webview/navigation.h"
#include "webview/scheme.h"
#include "webview/webview.h"

namespace shell {

class WebviewHost {
 public:
  virtual ~WebviewHost() = default;

  // Scripts for every document of the web view, in installation order.
  virtual std::vector<std::string> page_scripts(const WebviewHandle& webview) = 0;

  // One request to the "shell" or "ipc" scheme. Its body is read only if the handler asks.
  // The reply may come later, from any thread.
  virtual void handle_scheme_request(std::string_view scheme, SchemeRequest request,
                                     WebviewHandle& webview, SchemeReplySink reply) = 0;

  // A text posted by a page through window.ipc.postMessage, with the posting page's address.
  virtual void handle_message(std::string text, std::string source_url, WebviewHandle& webview) = 0;
  // A text a page posted that is longer than kMaxRequestBody bytes. The platform does not read
  // it, so it comes without its text.
  virtual void handle_oversized_message(WebviewHandle& webview) = 0;

  // A navigation that the web view is about to start, in the top document or in a frame. The
  // answer says whether the web view goes ahead; an address handed over has already been
  // passed on when this returns.
  virtual NavigationPolicy decide_navigation(const Navigation& navigation,
                                             WebviewHandle& webview) = 0;

  // The web view committed a new top-level document; whatever the old one registered is gone.
  virtual void document_started(WebviewHandle& webview) = 0;

  // A window event raised by the platform (file drops), for the page's listeners.
  virtual void emit_window_event(WebviewHandle& webview, std::string_view name,
                                 const nlohmann::json& payload) = 0;
};

// The platform's workers and its UI thread, the one that runs the event loop.
Executor& platform_executor();

// Runs the application: sets up the platform, opens the window of the Context's settings
// with its web view, and runs the event loop on the calling thread. It does not return once
// the loop runs: when the window is closed, or on SIGTERM, SIGINT or SIGHUP, it flushes
// standard output and ends the process with exit code 0. A failure before the loop starts is
// returned; a failure to create the window or web view is fatal ("Failed to setup app: ").
Result<void> run_application(const Context& context, WebviewHost& host);

}  // namespace shell
