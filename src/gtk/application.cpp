// The platform layer on GTK 3 and WebKitGTK: the window "main", its web view, the two URL
// schemes, the page scripts and the event loop. Decisions are asked of the WebviewHost.

#include <glib-unix.h>
#include <gtk/gtk.h>
#include <unistd.h>
#include <webkit2/webkit2.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "base/fatal.h"
#include "base/leak_check.h"
#include "base/origin.h"
#include "base/quit_signals.h"
#include "gtk/body_input_stream.h"
#include "gtk/download.h"
#include "gtk/drop.h"
#include "gtk/glib_ptr.h"
#include "gtk/gobject_ptr.h"
#include "gtk/main_thread.h"
#include "gtk/posted_text.h"
#include "gtk/request_body.h"
#include "gtk/shortcuts.h"
#include "gtk/web_context_extension.h"
#include "gtk/window_control.h"
#include "scripts/document_scripts.h"
#include "webview/host.h"
#include "webview/launch.h"

namespace shell {
namespace gtk {
namespace {

// The one web view as portable code sees it. It lives until the process ends; the WebKit
// view inside may be destroyed earlier (a page's close request), which a weak reference
// tracks.
class GtkWebview final : public WebviewHandle {
 public:
  // The weak reference starts empty; attach fills it once create_web_view has made the view.
  GtkWebview(std::string window_label, std::string label, WindowButtons buttons)
      : m_window_label(std::move(window_label)), m_label(std::move(label)), m_window(buttons) {
    g_weak_ref_init(&m_view, nullptr);
  }
  ~GtkWebview() override { g_weak_ref_clear(&m_view); }

  // A weak reference does not keep the view alive; when the view is destroyed it reads back as
  // empty.
  void attach(WebKitWebView* view) { g_weak_ref_set(&m_view, view); }
  // A new reference to the view, or nothing once it is gone.
  GObjectPtr<WebKitWebView> view() const {
    // g_weak_ref_get returns a new strong reference or null, which adopt takes over, so the view
    // cannot be finalized while the caller holds it.
    return GObjectPtr<WebKitWebView>::adopt(static_cast<WebKitWebView*>(g_weak_ref_get(&m_view)));
  }

  std::string window_label() const override { return m_window_label; }
  std::string label() const override { return m_label; }
  // False from the start until attach, and again after the page's close request destroys the view.
  bool alive() const override { return static_cast<bool>(view()); }
  WindowControl& window() override { return m_window; }
  GtkWindowControl& window_control() { return m_window; }

  void defer(std::function<void()> work) override { run_on_main_thread_when_idle(std::move(work)); }

  // The view is looked up only when the posted work runs, so a script sent after the view is gone
  // is dropped; capturing this relies on the handle living until the process ends. The result of
  // the script is not collected.
  void eval(std::string script) override {
    run_on_main_thread([this, script = std::move(script)] {
      if (auto view = this->view())
        webkit_web_view_evaluate_javascript(view.get(), script.data(), script.size(), nullptr,
                                            nullptr, nullptr, nullptr, nullptr);
    });
  }

 private:
  std::string m_window_label;
  std::string m_label;
  mutable GWeakRef m_view;
  GtkWindowControl m_window;
};

// The single instance, g_app, is filled by run_application and then by create_window and
// create_web_view once the loop runs; the signal callbacks reach everything through it.
struct Application {
  const Context* context = nullptr;
  WebviewHost* host = nullptr;
  bool automation = false;
  GtkWidget* window = nullptr;
  // Kept for the whole run: the view and the automation session use it.
  GObjectPtr<WebKitWebContext> web_context;
  // Borrowed: the window's container owns the view after gtk_container_add.
  WebKitWebView* view = nullptr;
  std::unique_ptr<GtkWebview> handle;
  std::unique_ptr<PostedTextReader> posted_texts;
};

Application g_app;
// Read only in create_web_view, so it takes effect only when set before the loop reaches
// on_loop_ready.
WebContextExtension g_web_context_extension = nullptr;

// _exit skips stdio flushing, atexit handlers and static destructors, so stdout is flushed by hand
// and g_app's members are never destroyed.
[[noreturn]] void end_process() {
  std::fflush(stdout);
  check_leaks_before_exit();
  _exit(0);
}

// Runs on the main thread, posted there by on_scheme_request's reply callback.
void finish_request(WebKitURISchemeRequest* request, SchemeReply reply) {
  if (reply.is_network_error()) {
    // The page's fetch rejects, and WebKit lets go of the request and its body.
    GErrorPtr error(g_error_new_literal(WEBKIT_NETWORK_ERROR, WEBKIT_NETWORK_ERROR_FAILED,
                                        "the request was refused"));
    webkit_uri_scheme_request_finish_error(request, error.get());
    return;
  }
  // Moves the body out of the reply; the stream and size go to WebKit together.
  ReplyBody body = take_reply_body(reply);
  auto response = GObjectPtr<WebKitURISchemeResponse>::adopt(
      webkit_uri_scheme_response_new(body.stream.get(), body.size));
  // soup_status_get_phrase gives null for a code it does not know, which falls back to "OK".
  const char* phrase = soup_status_get_phrase(reply.status);
  webkit_uri_scheme_response_set_status(response.get(), reply.status, phrase ? phrase : "OK");
  SoupMessageHeaders* headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // The first Content-Type value, found in the same walk, also gives the response its type.
  bool typed = false;
  // A header whose value is not printable is left out. Only the first Content-Type header sets the
  // type: when that one is unprintable, no later one sets it, though printable later ones are
  // still appended to the headers.
  for (const auto& [name, value] : reply.headers.entries()) {
    const bool printable = is_printable_header(value);
    if (printable)
      soup_message_headers_append(headers, name.c_str(), value.c_str());
    if (!typed && g_ascii_strcasecmp(name.c_str(), "Content-Type") == 0) {
      typed = true;
      if (printable)
        webkit_uri_scheme_response_set_content_type(response.get(), value.c_str());
    }
  }
  // The response takes ownership of the headers.
  webkit_uri_scheme_response_set_http_headers(response.get(), headers);
  webkit_uri_scheme_request_finish_with_response(request, response.get());
}

// Serves both the page scheme and the bridge scheme, registered in create_web_view; the host
// decides the reply.
void on_scheme_request(WebKitURISchemeRequest* request, gpointer) noexcept {
  SchemeRequest scheme_request;
  const char* method = webkit_uri_scheme_request_get_http_method(request);
  // WebKit may report no method, which is then taken as GET.
  scheme_request.method = method ? method : "GET";
  scheme_request.url = webkit_uri_scheme_request_get_uri(request);
  if (SoupMessageHeaders* headers = webkit_uri_scheme_request_get_http_headers(request)) {
    // A page's request seldom carries more; the list then grows once at most.
    scheme_request.headers.reserve(16);
    SoupMessageHeadersIter iter;
    soup_message_headers_iter_init(&iter, headers);
    const char* name;
    const char* value;
    while (soup_message_headers_iter_next(&iter, &name, &value))
      scheme_request.headers.add(name, value);
  }
  // Read only if the handler asks for it, and then without holding the UI thread.
  scheme_request.body_source = make_request_body(request);

  // Copied now, since the request's own string is not used after this handler returns.
  std::string scheme = webkit_uri_scheme_request_get_scheme(request);
  // A shared owner keeps the request alive until the reply arrives, whichever thread the host
  // answers on.
  std::shared_ptr<WebKitURISchemeRequest> owned = share_with_workers(request);
  g_app.host->handle_scheme_request(
      scheme, std::move(scheme_request), *g_app.handle, [owned](SchemeReply reply) {
        // The reply is moved onto the main thread before WebKit is touched.
        run_on_main_thread([owned, reply = std::move(reply)]() mutable {
          finish_request(owned.get(), std::move(reply));
        });
      });
}

// Posted text from the page's "ipc" message handler; PostedTextReader enforces the size limit and
// calls the handlers set in run_application.
void on_script_message(WebKitUserContentManager*, WebKitJavascriptResult* result,
                       gpointer) noexcept {
  // The source is the view's current address, left empty when the view is gone or has no address.
  std::string source;
  if (auto view = g_app.handle->view())
    if (const char* uri = webkit_web_view_get_uri(view.get()))
      source = uri;
  g_app.posted_texts->post(webkit_javascript_result_get_js_value(result), std::move(source));
}

// Returning TRUE means the decision was made here; FALSE leaves it to WebKit, which then goes
// ahead, as it does for response decisions.
gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                          WebKitPolicyDecisionType type, gpointer) noexcept {
  // The shell opens no second window.
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION)
    return FALSE;
  WebKitNavigationAction* action = webkit_navigation_policy_decision_get_navigation_action(
      WEBKIT_NAVIGATION_POLICY_DECISION(decision));
  const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  // A null address becomes an empty string so the host always gets text.
  Navigation navigation{uri ? uri : "", webkit_navigation_action_is_user_gesture(action) == TRUE};
  if (g_app.host->decide_navigation(navigation, *g_app.handle) == NavigationPolicy::Show)
    return FALSE;
  webkit_policy_decision_ignore(decision);
  return TRUE;
}

// Fires once per committed document, so the host hears of every new page, navigations included.
void on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer) noexcept {
  if (event == WEBKIT_LOAD_COMMITTED)
    g_app.host->document_started(*g_app.handle);
}

// After this the handle's weak reference is empty: alive() turns false, eval drops its scripts and
// the shortcuts get no view.
void on_close_request(WebKitWebView* view, gpointer) noexcept {
  // A page's close request removes only the web view; the window stays until the user
  // closes it.
  gtk_widget_destroy(GTK_WIDGET(view));
}

// The automation session drives the one existing view rather than getting a new one.
WebKitWebView* on_automation_create_web_view(WebKitAutomationSession*, gpointer) noexcept {
  return g_app.view;
}

void on_automation_started(WebKitWebContext*, WebKitAutomationSession* session, gpointer) noexcept {
  g_signal_connect(session, "create-web-view", G_CALLBACK(on_automation_create_web_view), nullptr);
}

// GLib's list is null-terminated and owned by GLib, so each name is copied out.
std::vector<std::string> locale_names() {
  std::vector<std::string> names;
  for (const gchar* const* name = g_get_language_names(); *name; ++name)
    names.emplace_back(*name);
  return names;
}

// g_mkdir_with_parents also succeeds when the folder exists; 0700 keeps the folder to the current
// user.
Result<std::string> make_user_data_folder(const Context& context) {
  std::string folder =
      user_data_folder(context.main_window(), context.settings.identifier, g_get_user_data_dir());
  if (g_mkdir_with_parents(folder.c_str(), 0700) != 0)
    return Error{"cannot create the user data folder " + folder + ": " + g_strerror(errno)};
  return folder;
}

// Tightly packed 8-bit RGBA with alpha, so each row is width × 4 bytes: a 32 × 32 icon has
// 128-byte rows, 4096 bytes in all. The pixbuf holds its own reference to the bytes.
GObjectPtr<GdkPixbuf> icon_pixbuf(const RgbaImage& icon) {
  GBytesPtr bytes(g_bytes_new(icon.rgba.data(), icon.rgba.size()));
  return GObjectPtr<GdkPixbuf>::adopt(gdk_pixbuf_new_from_bytes(
      bytes.get(), GDK_COLORSPACE_RGB, TRUE, 8, icon.width, icon.height, icon.width * 4));
}

// The steps run in order: storage and context, schemes, settings, the view, its handlers and page
// scripts, and only then the first load, so scripts and the "ipc" handler are in place for the
// first document.
Result<void> create_web_view(Application& app, const std::string& data_folder) {
  const WindowConfig& config = app.context->main_window();

  std::string cache_folder = data_folder + "/cache";
  auto data_manager = GObjectPtr<WebKitWebsiteDataManager>::adopt(
      webkit_website_data_manager_new("base-data-directory", data_folder.c_str(),
                                      "base-cache-directory", cache_folder.c_str(), nullptr));
  if (config.proxy_url) {
    // A custom proxy with no list of hosts to bypass, so every request goes through it.
    GLibPtr<WebKitNetworkProxySettings, webkit_network_proxy_settings_free> proxy(
        webkit_network_proxy_settings_new(config.proxy_url->c_str(), nullptr));
    webkit_website_data_manager_set_network_proxy_settings(
        data_manager.get(), WEBKIT_NETWORK_PROXY_MODE_CUSTOM, proxy.get());
  }
  app.web_context = GObjectPtr<WebKitWebContext>::adopt(
      webkit_web_context_new_with_website_data_manager(data_manager.get()));
  if (!app.web_context)
    return Error{"the web context could not be created"};

  // An empty list leaves WebKit's own language choice; otherwise a null-terminated array points
  // into `languages`, which outlives the call.
  std::vector<std::string> languages = language_tags(locale_names());
  if (!languages.empty()) {
    std::vector<const gchar*> list;
    for (const auto& tag : languages)
      list.push_back(tag.c_str());
    list.push_back(nullptr);
    webkit_web_context_set_preferred_languages(app.web_context.get(), list.data());
  }

  // Each scheme is also marked secure and CORS-enabled, so pages served from it can use
  // secure-context features and make cross-origin requests to it.
  for (std::string_view scheme : {kPageScheme, kBridgeScheme}) {
    std::string name(scheme);
    webkit_web_context_register_uri_scheme(app.web_context.get(), name.c_str(), on_scheme_request,
                                           nullptr, nullptr);
    WebKitSecurityManager* security =
        webkit_web_context_get_security_manager(app.web_context.get());
    webkit_security_manager_register_uri_scheme_as_secure(security, name.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, name.c_str());
  }

  // Done before the extension so it sees the context with downloads already handled.
  take_over_downloads(app.web_context.get());

  if (g_web_context_extension)
    g_web_context_extension(app.web_context.get());

  if (app.automation) {
    webkit_web_context_set_automation_allowed(app.web_context.get(), TRUE);
    g_signal_connect(app.web_context.get(), "automation-started", G_CALLBACK(on_automation_started),
                     nullptr);
  }

  auto settings = GObjectPtr<WebKitSettings>::adopt(webkit_settings_new());
  // Developer tools are off unless the config asks for them; back and forward swipe gestures are
  // always off.
  g_object_set(settings.get(), "enable-developer-extras", config.devtools.value_or(false),
               "enable-javascript", !config.javascript_disabled,
               "enable-back-forward-navigation-gestures", FALSE, nullptr);
  if (config.user_agent)
    webkit_settings_set_user_agent(settings.get(), config.user_agent->c_str());

  auto policies = GObjectPtr<WebKitWebsitePolicies>::adopt(
      webkit_website_policies_new_with_policies("autoplay", WEBKIT_AUTOPLAY_ALLOW, nullptr));
  auto content = GObjectPtr<WebKitUserContentManager>::adopt(webkit_user_content_manager_new());

  // The window's container takes the view's floating reference; the view is not owned here.
  app.view = WEBKIT_WEB_VIEW(g_object_new(
      WEBKIT_TYPE_WEB_VIEW, "web-context", app.web_context.get(), "settings", settings.get(),
      "user-content-manager", content.get(), "website-policies", policies.get(),
      "is-controlled-by-automation", app.automation ? TRUE : FALSE, nullptr));
  if (!app.view)
    return Error{"the web view could not be created"};
  // Attached before any handler is connected, so every callback finds the view through the handle.
  app.handle->attach(app.view);
  app.handle->window_control().attach_webview(GTK_WIDGET(app.view));

  // Files dragged in from outside are the shell's, never the page's, so WebKit never
  // navigates to a dropped file; the page's own drags and text drags stay the page's.
  if (config.drag_drop_enabled)
    install_drop_handler(GTK_WIDGET(app.view),
                         [](std::string_view name, const nlohmann::json& payload) {
                           g_app.host->emit_window_event(*g_app.handle, name, payload);
                         });

  // The view is fetched at each shortcut, so shortcuts find nothing once the view is closed.
  install_browser_shortcuts(app.window, [] { return g_app.handle->view(); });

  g_signal_connect(app.view, "close", G_CALLBACK(on_close_request), nullptr);
  g_signal_connect(app.view, "decide-policy", G_CALLBACK(on_decide_policy), nullptr);
  g_signal_connect(app.view, "load-changed", G_CALLBACK(on_load_changed), nullptr);

  // Every frame gets every script; the scripts themselves choose the frames they act in.
  WebKitUserContentManager* manager = webkit_web_view_get_user_content_manager(app.view);
  // Added before the first load so they run at the start of the first document as well.
  for (const std::string& source : document_start_scripts(app.host->page_scripts(*app.handle))) {
    GLibPtr<WebKitUserScript, webkit_user_script_unref> script(
        webkit_user_script_new(source.c_str(), WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr));
    webkit_user_content_manager_add_script(manager, script.get());
  }

  // The "::ipc" detail selects messages for the handler registered next under the same name.
  g_signal_connect(manager, "script-message-received::ipc", G_CALLBACK(on_script_message), nullptr);
  webkit_user_content_manager_register_script_message_handler(manager, "ipc");

  // The container sinks the view's floating reference and owns the view from here on.
  gtk_container_add(GTK_CONTAINER(app.window), GTK_WIDGET(app.view));
  gtk_widget_show(GTK_WIDGET(app.view));
  webkit_web_view_load_uri(app.view, start_address(config).c_str());
  if (config.focus)
    gtk_widget_grab_focus(GTK_WIDGET(app.view));
  return {};
}

// The data folder is made before any widget, so that failure leaves nothing to destroy.
Result<void> create_window(Application& app) {
  const WindowConfig& config = app.context->main_window();
  Result<std::string> data_folder = make_user_data_folder(*app.context);
  if (!data_folder)
    return Error{data_folder.error()};

  app.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkWindow* window = GTK_WINDOW(app.window);
  app.handle->window_control().attach_window(window);
  gtk_window_set_title(window, config.title.c_str());
  gtk_window_set_default_size(window, static_cast<int>(config.width),
                              static_cast<int>(config.height));
  gtk_window_set_resizable(window, config.resizable);
  gtk_window_set_decorated(window, config.decorations);
  gtk_window_set_position(window, config.center ? GTK_WIN_POS_CENTER : GTK_WIN_POS_NONE);
  // The pixbuf is a temporary; the window keeps its own reference.
  gtk_window_set_icon(window, icon_pixbuf(app.context->default_window_icon).get());
  // Destroying the window ends gtk_main, after which run_application ends the process.
  g_signal_connect(app.window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);
  if (config.maximized)
    gtk_window_maximize(window);
  if (config.fullscreen)
    gtk_window_fullscreen(window);
  // A visible window is shown before its view exists; an invisible one stays hidden.
  if (config.visible)
    gtk_widget_show(app.window);

  Result<void> web_view = create_web_view(app, *data_folder);
  if (!web_view) {
    // Destroying the window also quits the main loop, but on_loop_ready ends the process through
    // fail_fast first.
    gtk_widget_destroy(app.window);
    return web_view;
  }
  return {};
}

// Runs once, as the first idle work of gtk_main; G_SOURCE_REMOVE stops it from repeating.
gboolean on_loop_ready(gpointer) noexcept {
  Result<void> created = create_window(g_app);
  if (!created)
    fail_fast("Failed to setup app: " + created.error());
  return G_SOURCE_REMOVE;
}

// end_process never returns, so no return value is needed.
gboolean on_quit_signal(gpointer) noexcept {
  // Ended here rather than by leaving gtk_main: a modal dialog (the print dialog) runs a loop
  // of its own inside the main one, and leaving the main loop would wait for it to close.
  end_process();
}

}  // namespace

void set_web_context_extension(WebContextExtension extension) {
  g_web_context_extension = extension;
}

}  // namespace gtk

Result<void> run_application(const Context& context, WebviewHost& host) {
  using gtk::g_app;
  // Without automation, the inspector variables are cleared so neither WebKit nor any process it
  // starts sees them.
  g_app.automation = automation_requested(std::getenv(kAutomationVariable));
  if (!g_app.automation)
    for (const char* variable : kInspectorVariables)
      g_unsetenv(variable);

  // The event loop takes the quit signals over from the handler that noted them during
  // start-up; one that arrived before ends the program now.
  for (int signal : {SIGTERM, SIGINT, SIGHUP})
    g_unix_signal_add(signal, gtk::on_quit_signal, nullptr);
  if (quit_signal_noted())
    gtk::end_process();

  // No arguments are handed to GTK; failing here most often means no display is reachable, and a
  // missing or empty message falls back to saying so.
  GError* raw_error = nullptr;
  if (!gtk_init_with_args(nullptr, nullptr, nullptr, nullptr, nullptr, &raw_error)) {
    gtk::GErrorPtr error(raw_error);
    std::string cause = error ? error->message : "cannot open display";
    if (cause.empty())
      cause = "cannot open display";
    return Error{cause};
  }
  g_set_prgname(context.settings.product_name.c_str());
  g_set_application_name(context.settings.product_name.c_str());

  g_app.context = &context;
  g_app.host = &host;
  const WindowConfig& config = context.main_window();
  // The window's label also serves as the web view's label.
  g_app.handle = std::make_unique<gtk::GtkWebview>(
      config.label, config.label, gtk::WindowButtons{config.maximizable, config.minimizable});
  g_app.posted_texts = std::make_unique<gtk::PostedTextReader>(
      kMaxRequestBody,
      [](std::string text, std::string source_url) {
        g_app.host->handle_message(std::move(text), std::move(source_url), *g_app.handle);
      },
      [] { g_app.host->handle_oversized_message(*g_app.handle); });

  // The window is made from inside the loop, once gtk_main is running.
  g_idle_add(gtk::on_loop_ready, nullptr);
  gtk_main();
  // Reached after the window is destroyed; the process ends here, so this function never returns
  // normally.
  gtk::end_process();
}

}  // namespace shell
