// The desktop's opener: GIO's default handlers for URLs and files, and the file manager's
// org.freedesktop.FileManager1 bus interface for showing files. Nothing here builds a command
// line, so no text from a page can reach a shell.

#include "opener/system_opener.h"

#include <gdk/gdk.h>
#include <gio/gdesktopappinfo.h>
#include <gio/gio.h>

#include <future>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/executor.h"
#include "base/task_pool.h"
#include "gtk/glib_ptr.h"
#include "gtk/gobject_ptr.h"
#include "gtk/main_thread.h"
#include "opener/target.h"
#include "webview/host.h"

namespace shell::opener {
namespace {

using gtk::GErrorPtr;
using gtk::GLibPtr;
using gtk::GObjectPtr;
using gtk::GTextPtr;
using gtk::GVariantPtr;

// Long enough for a file manager that the bus starts on demand, short enough that a worker
// does not hang on a bus where nobody answers.
constexpr int kShowItemsTimeoutMs = 5000;

// A GError's code belongs to its domain and is no errno value, so only its message is given.
Error gio_error(GError* raw) {
  GErrorPtr error(raw);
  return Error{error && error->message ? error->message : "the launch failed"};
}

// The file:// URI of an absolute path; empty when the path cannot be written as one.
std::string file_uri(const std::string& path) {
  GTextPtr uri(g_filename_to_uri(path.c_str(), nullptr, nullptr));
  return uri ? std::string(uri.get()) : std::string();
}

// The launches run on workers, where GIO may look up the handler, spawn the program and wait
// for it to have started without holding up the UI thread. GDK's launch context belongs to the
// UI thread, so the workers launch with this context instead: it asks the display's context,
// on the UI thread, for the startup notice that lets the started program come to the front,
// and passes a failed launch back to it. GIO asks for a notice only for programs that declare
// they support one; the program inherits the display from this process's environment.
void free_object_list(GList* objects) {
  g_list_free_full(objects, g_object_unref);
}

struct NoticeRequest {
  NoticeRequest(GAppInfo* info, GList* files)
      : app(GObjectPtr<GAppInfo>::adopt(G_APP_INFO(g_object_ref(info)))),
        files(g_list_copy_deep(files, copy_reference, nullptr)) {}
  NoticeRequest(const NoticeRequest&) = delete;
  NoticeRequest& operator=(const NoticeRequest&) = delete;
  // Without an answer (the event loop ended before it could ask), the launch goes on without
  // a notice.
  ~NoticeRequest() {
    if (!answered)
      answer.set_value(nullptr);
  }

  static gpointer copy_reference(gconstpointer object, gpointer) {
    return g_object_ref(const_cast<gpointer>(object));
  }

  void give(GTextPtr id) {
    answered = true;
    answer.set_value(std::move(id));
  }

  GObjectPtr<GAppInfo> app;
  GLibPtr<GList, free_object_list> files;
  std::promise<GTextPtr> answer;
  bool answered = false;
};

// The display's own launch context; none without a display. UI thread only.
GObjectPtr<GAppLaunchContext> display_launch_context() {
  GdkDisplay* display = gdk_display_get_default();
  if (!display)
    return {};
  return GObjectPtr<GAppLaunchContext>::adopt(
      G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display)));
}

// Called by GIO on the worker that launches; the worker, never the UI thread, waits here.
char* startup_notify_id(GAppLaunchContext*, GAppInfo* info, GList* files) noexcept {
  // The display's context names the notice after the program; without one there is none.
  if (!info)
    return nullptr;
  auto request = std::make_shared<NoticeRequest>(info, files);
  std::future<GTextPtr> id = request->answer.get_future();
  gtk::run_on_main_thread([request] {
    GObjectPtr<GAppLaunchContext> context = display_launch_context();
    if (!context) {
      request->give(nullptr);
      return;
    }
    request->give(GTextPtr(g_app_launch_context_get_startup_notify_id(
        context.get(), request->app.get(), request->files.get())));
  });
  request.reset();
  return id.get().release();
}

void launch_failed(GAppLaunchContext*, const char* startup_notify_id) noexcept {
  gtk::run_on_main_thread([id = std::string(startup_notify_id)] {
    if (GObjectPtr<GAppLaunchContext> context = display_launch_context())
      g_app_launch_context_launch_failed(context.get(), id.c_str());
  });
}

void init_worker_launch_context(gpointer klass, gpointer) noexcept {
  GAppLaunchContextClass* context = G_APP_LAUNCH_CONTEXT_CLASS(klass);
  context->get_startup_notify_id = startup_notify_id;
  context->launch_failed = launch_failed;
}

GObjectPtr<GAppLaunchContext> worker_launch_context() {
  static const GType type = g_type_register_static_simple(
      G_TYPE_APP_LAUNCH_CONTEXT, "ShellWorkerLaunchContext", sizeof(GAppLaunchContextClass),
      init_worker_launch_context, sizeof(GAppLaunchContext), nullptr, GTypeFlags{});
  return GObjectPtr<GAppLaunchContext>::adopt(G_APP_LAUNCH_CONTEXT(g_object_new(type, nullptr)));
}

// A program named by a page is looked up among the installed desktop entries by id, never run
// as a command. Only the entry of that id is read.
GObjectPtr<GAppInfo> find_app(const std::string& desktop_id) {
  for (const std::string& id : {desktop_id, desktop_id + ".desktop"})
    if (GDesktopAppInfo* app = g_desktop_app_info_new(id.c_str()))
      return GObjectPtr<GAppInfo>::adopt(G_APP_INFO(app));
  return {};
}

// Looks up the program and starts it, waiting until it has started or failed to; on a worker.
Result<void> launch(const std::string& uri, const std::optional<std::string>& with) {
  GObjectPtr<GAppLaunchContext> context = worker_launch_context();
  GError* error = nullptr;
  if (!with) {
    if (!g_app_info_launch_default_for_uri(uri.c_str(), context.get(), &error))
      return gio_error(error);
    return {};
  }
  GObjectPtr<GAppInfo> app = find_app(*with);
  if (!app)
    return Error{"no installed application has the desktop id " + *with};
  GList uris{const_cast<char*>(uri.c_str()), nullptr, nullptr};
  if (!g_app_info_launch_uris(app.get(), &uris, context.get(), &error))
    return gio_error(error);
  return {};
}

// Launches run one at a time. Each forks this large process, and while a fork copies the
// process's memory map no other thread may touch it: the UI thread then waits at its next page
// fault. Forks in a row leave it room between them; forks side by side add up into one stall.
// Never destroyed, as the workers it runs on.
SerialQueue& launch_queue() {
  static auto* queue = new SerialQueue(platform_executor());
  return *queue;
}

// An absolute path goes to GIO as its file URI, which then picks the handler by the file's
// type (the file manager for a folder); any other target goes as the page wrote it.
Result<std::string> target_uri(const std::string& target) {
  if (!is_file_path(target))
    return target;
  std::string uri = file_uri(target);
  if (uri.empty())
    return Error{"Failed to convert path '" + target + "' to a URI"};
  return uri;
}

class GioSystemOpener final : public SystemOpener,
                              public std::enable_shared_from_this<GioSystemOpener> {
 public:
  void open(std::string target, std::optional<std::string> with, OpenDone done) override {
    Result<std::string> uri = target_uri(target);
    if (!uri) {
      done(Error{uri.error()});
      return;
    }
    launch_queue().post([uri = std::move(uri).value(), with = std::move(with),
                         done = std::move(done)] { done(launch(uri, with)); });
  }

  void show_items(std::string parent, std::vector<std::string> items, OpenDone done) override {
    // The bus call waits for the file manager's answer, so it runs on a worker; it needs
    // nothing of the UI thread.
    spawn_task([self = shared_from_this(), parent = std::move(parent), items = std::move(items),
                done = std::move(done)]() mutable {
      Result<bool> shown = show_on_bus(items);
      if (!shown) {
        done(Error{shown.error()});
        return;
      }
      if (*shown) {
        done({});
        return;
      }
      // No file manager on the bus (or no bus at all): the folder alone is the next best thing.
      self->open(std::move(parent), std::nullopt, std::move(done));
    });
  }

 private:
  // True when the file manager took the items; false when no file manager answered.
  static Result<bool> show_on_bus(const std::vector<std::string>& items) {
    // The bus is reached only here, so that a run that never shows files never connects.
    GError* raw = nullptr;
    auto bus =
        GObjectPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
    GErrorPtr bus_error(raw);
    if (!bus)
      return false;
    GVariantBuilder uris;
    g_variant_builder_init(&uris, G_VARIANT_TYPE("as"));
    for (const std::string& item : items) {
      std::string uri = file_uri(item);
      if (uri.empty()) {
        g_variant_builder_clear(&uris);
        return Error{"Failed to convert path '" + item + "' to a URI"};
      }
      g_variant_builder_add(&uris, "s", uri.c_str());
    }
    raw = nullptr;
    GVariantPtr reply(g_dbus_connection_call_sync(
        bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
        "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr,
        G_DBUS_CALL_FLAGS_NONE, kShowItemsTimeoutMs, nullptr, &raw));
    GErrorPtr call_error(raw);
    return reply != nullptr;
  }
};

}  // namespace

std::shared_ptr<SystemOpener> make_system_opener() {
  return std::make_shared<GioSystemOpener>();
}

}  // namespace shell::opener
