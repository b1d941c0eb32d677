// The desktop's opener: GIO's default handlers for URLs and files, and the file manager's
// org.freedesktop.FileManager1 bus interface for showing files. Nothing here builds a command
// line, so no text from a page can reach a shell.

#include "opener/system_opener.h"

#include <gdk/gdk.h>
#include <gio/gio.h>

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/task_pool.h"
#include "gtk/glib_ptr.h"
#include "gtk/gobject_ptr.h"
#include "gtk/main_thread.h"
#include "opener/target.h"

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

// One launch in flight. It answers once: with the launch's outcome, or, when the last
// reference goes without one (the event loop ended before the launch could run or finish),
// with that failure.
class PendingLaunch {
 public:
  explicit PendingLaunch(OpenDone done) : m_done(std::move(done)) {}
  PendingLaunch(const PendingLaunch&) = delete;
  PendingLaunch& operator=(const PendingLaunch&) = delete;
  ~PendingLaunch() { finish(Error{"the launch did not run: the event loop has ended"}); }

  void finish(Result<void> result) {
    if (OpenDone done = std::exchange(m_done, nullptr))
      done(std::move(result));
  }

 private:
  OpenDone m_done;
};
using PendingPtr = std::shared_ptr<PendingLaunch>;

// Starts one asynchronous launch on the UI thread, where the display's launch context lives,
// so that the started program may come to the front. Nothing waits for it: the UI thread only
// starts the launch, GIO reports its end through the loop, and the caller is answered from
// there. `start` receives the context (none without a display) and the callback with its data.
using StartLaunch =
    std::function<void(GAppLaunchContext*, GAsyncReadyCallback, gpointer callback_data)>;
using FinishLaunch = gboolean (*)(GObject* source, GAsyncResult* result, GError** error);

template <FinishLaunch finish>
void on_launched(GObject* source, GAsyncResult* result, gpointer data) noexcept {
  std::unique_ptr<PendingPtr> pending(static_cast<PendingPtr*>(data));
  GError* error = nullptr;
  if (finish(source, result, &error))
    (*pending)->finish({});
  else
    (*pending)->finish(gio_error(error));
}

gboolean finish_default_launch(GObject*, GAsyncResult* result, GError** error) {
  return g_app_info_launch_default_for_uri_finish(result, error);
}

gboolean finish_app_launch(GObject* source, GAsyncResult* result, GError** error) {
  return g_app_info_launch_uris_finish(G_APP_INFO(source), result, error);
}

template <FinishLaunch finish>
void launch_on_ui_thread(StartLaunch start, OpenDone done) {
  auto pending = std::make_shared<PendingLaunch>(std::move(done));
  gtk::run_on_main_thread([pending, start = std::move(start)] {
    GObjectPtr<GAppLaunchContext> context;
    if (GdkDisplay* display = gdk_display_get_default())
      context = GObjectPtr<GAppLaunchContext>::adopt(
          G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display)));
    start(context.get(), on_launched<finish>, new PendingPtr(pending));
  });
}

void launch_default_for_uri(std::string uri, OpenDone done) {
  launch_on_ui_thread<finish_default_launch>(
      [uri = std::move(uri)](GAppLaunchContext* context, GAsyncReadyCallback callback,
                             gpointer data) {
        g_app_info_launch_default_for_uri_async(uri.c_str(), context, nullptr, callback, data);
      },
      std::move(done));
}

void launch_app(GObjectPtr<GAppInfo> app, std::string uri, OpenDone done) {
  launch_on_ui_thread<finish_app_launch>(
      [app = std::move(app), uri = std::move(uri)](GAppLaunchContext* context,
                                                   GAsyncReadyCallback callback, gpointer data) {
        GList uris{const_cast<char*>(uri.c_str()), nullptr, nullptr};
        g_app_info_launch_uris_async(app.get(), &uris, context, nullptr, callback, data);
      },
      std::move(done));
}

// A program named by a page is looked up among the installed desktop entries by id, never run
// as a command.
GObjectPtr<GAppInfo> find_app(const std::string& desktop_id) {
  // The list holds one reference to each entry, each taken over here.
  std::vector<GObjectPtr<GAppInfo>> all;
  GLibPtr<GList, g_list_free> list(g_app_info_get_all());
  for (GList* item = list.get(); item; item = item->next)
    all.push_back(GObjectPtr<GAppInfo>::adopt(static_cast<GAppInfo*>(item->data)));
  for (GObjectPtr<GAppInfo>& app : all) {
    const char* id = g_app_info_get_id(app.get());
    if (id && (desktop_id == id || desktop_id + ".desktop" == id))
      return std::move(app);
  }
  return {};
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
    if (!with) {
      launch_default_for_uri(std::move(uri).value(), std::move(done));
      return;
    }
    GObjectPtr<GAppInfo> app = find_app(*with);
    if (!app) {
      done(Error{"no installed application has the desktop id " + *with});
      return;
    }
    launch_app(std::move(app), std::move(uri).value(), std::move(done));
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
