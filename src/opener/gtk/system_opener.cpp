// The desktop's opener: GIO's default handlers for URLs and folders, and the file manager's
// org.freedesktop.FileManager1 bus interface for showing files. Nothing here builds a command
// line, so no text from a page can reach a shell.

#include "opener/system_opener.h"

#include <gdk/gdk.h>
#include <gio/gio.h>
#include <sys/stat.h>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "webview/gtk/gobject_ptr.h"
#include "webview/gtk/main_thread.h"

namespace shell::opener {
namespace {

using gtk::GObjectPtr;

// Long enough for a file manager that the bus starts on demand, short enough that a worker
// does not hang on a bus where nobody answers.
constexpr int kShowItemsTimeoutMs = 5000;

struct GErrorFree {
  void operator()(GError* error) const { g_error_free(error); }
};
using ErrorPtr = std::unique_ptr<GError, GErrorFree>;

struct GFree {
  void operator()(void* memory) const { g_free(memory); }
};
using TextPtr = std::unique_ptr<char, GFree>;

Error os_error(const GError* error) {
  return Error{std::string(error->message) + " (os error " + std::to_string(error->code) + ")"};
}

bool lstat_ok(const std::string& path, struct stat& info) {
  return ::lstat(path.c_str(), &info) == 0;
}

// A folder is opened in the file manager; a symbolic link to one is not a folder of its own.
bool is_existing_folder(const std::string& target) {
  struct stat info;
  return lstat_ok(target, info) && S_ISDIR(info.st_mode);
}

// The file:// URI of a path, made absolute against the current folder.
std::string file_uri(const std::string& path) {
  TextPtr absolute(g_canonicalize_filename(path.c_str(), nullptr));
  TextPtr uri(g_filename_to_uri(absolute.get(), nullptr, nullptr));
  return uri ? std::string(uri.get()) : std::string();
}

// Runs `launch` with the display's launch context, so that the opened program is allowed to
// come to the front. That context belongs to the UI thread, so the launch is offered to it and
// the worker waits. The UI thread may be busy for long, may never run the offer (it is dropped
// when the loop goes away), or may itself be waiting for this worker: so the worker waits only
// a while, then takes the launch back and runs it without a context. Exactly one side runs it,
// and every path ends in an answer. Called on the UI thread, the offer runs at once; when no
// loop runs at all (no GTK, as in tests), GLib runs it at once on the calling thread, and with
// no display the launch goes without a context.
using Launch = std::function<Result<void>(GAppLaunchContext*)>;

constexpr std::chrono::seconds kUiThreadPatience{2};

class LaunchHandoff {
 public:
  // True for the one side that may run the launch.
  bool claim() {
    std::lock_guard lock(m_mutex);
    if (m_state != State::Offered)
      return false;
    m_state = State::Running;
    return true;
  }
  void finish(Result<void> result) {
    std::lock_guard lock(m_mutex);
    m_result = std::move(result);
    m_state = State::Done;
    m_changed.notify_all();
  }
  // The UI thread will never run the offer.
  void abandon() {
    std::lock_guard lock(m_mutex);
    m_abandoned = true;
    m_changed.notify_all();
  }
  // Waits until the UI thread has taken the offer, dropped it, or `patience` has passed.
  void wait_for_ui(std::chrono::steady_clock::duration patience) {
    std::unique_lock lock(m_mutex);
    m_changed.wait_for(lock, patience, [&] { return m_state != State::Offered || m_abandoned; });
  }
  // The result of a launch that the UI thread took.
  Result<void> wait_done() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return m_state == State::Done; });
    return std::move(*m_result);
  }

 private:
  enum class State { Offered, Running, Done };
  std::mutex m_mutex;
  std::condition_variable m_changed;
  State m_state = State::Offered;
  bool m_abandoned = false;
  std::optional<Result<void>> m_result;
};

// Tells the waiting worker when the last copy of the offer is gone, run or not.
struct OfferGone {
  std::shared_ptr<LaunchHandoff> handoff;
  ~OfferGone() { handoff->abandon(); }
};

Result<void> launch_on_ui_thread(Launch launch) {
  auto handoff = std::make_shared<LaunchHandoff>();
  auto shared_launch = std::make_shared<const Launch>(std::move(launch));
  gtk::run_on_main_thread([handoff, shared_launch, gone = std::make_shared<OfferGone>(handoff)] {
    if (!handoff->claim())
      return;
    Result<void> result;
    try {
      GObjectPtr<GAppLaunchContext> context;
      if (GdkDisplay* display = gdk_display_get_default())
        context = GObjectPtr<GAppLaunchContext>::adopt(
            G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display)));
      result = (*shared_launch)(context.get());
    } catch (const std::exception& fault) {
      result = Error{fault.what()};
    } catch (...) {
      result = Error{"the launch failed"};
    }
    handoff->finish(std::move(result));
  });
  handoff->wait_for_ui(kUiThreadPatience);
  if (handoff->claim())
    return (*shared_launch)(nullptr);
  return handoff->wait_done();
}

Result<void> launch_default_for_uri(const std::string& uri) {
  return launch_on_ui_thread([uri](GAppLaunchContext* context) -> Result<void> {
    GError* raw = nullptr;
    if (g_app_info_launch_default_for_uri(uri.c_str(), context, &raw))
      return {};
    ErrorPtr error(raw);
    return os_error(error.get());
  });
}

Result<void> launch_app(GAppInfo* app, const std::string& uri) {
  // The offer may outlive this call, so it holds its own reference to the program.
  auto owned = GObjectPtr<GAppInfo>::adopt(G_APP_INFO(g_object_ref(app)));
  return launch_on_ui_thread([owned, uri](GAppLaunchContext* context) -> Result<void> {
    GList uris{const_cast<char*>(uri.c_str()), nullptr, nullptr};
    GError* raw = nullptr;
    if (g_app_info_launch_uris(owned.get(), &uris, context, &raw))
      return {};
    ErrorPtr error(raw);
    return os_error(error.get());
  });
}

// A program named by a page is looked up among the installed desktop entries by id, never run
// as a command.
GObjectPtr<GAppInfo> find_app(const std::string& desktop_id) {
  GObjectPtr<GAppInfo> found;
  GList* all = g_app_info_get_all();
  for (GList* item = all; item; item = item->next) {
    auto* app = static_cast<GAppInfo*>(item->data);
    const char* id = g_app_info_get_id(app);
    if (!found && id && (desktop_id == id || desktop_id + ".desktop" == id))
      found = GObjectPtr<GAppInfo>::adopt(G_APP_INFO(g_object_ref(app)));
  }
  g_list_free_full(all, g_object_unref);
  return found;
}

// A target without a scheme that names an existing file is given as its file URI; anything
// else goes to the default handler as the page wrote it.
std::string target_uri(const std::string& target) {
  TextPtr scheme(g_uri_parse_scheme(target.c_str()));
  struct stat info;
  if (!scheme && lstat_ok(target, info)) {
    std::string uri = file_uri(target);
    if (!uri.empty())
      return uri;
  }
  return target;
}

class GioSystemOpener final : public SystemOpener {
 public:
  Result<void> open(const std::string& target, const std::optional<std::string>& with) override {
    if (with) {
      GObjectPtr<GAppInfo> app = find_app(*with);
      if (!app)
        return Error{"no installed application has the desktop id " + *with};
      return launch_app(app.get(), target_uri(target));
    }
    if (is_existing_folder(target)) {
      std::string uri = file_uri(target);
      if (!uri.empty()) {
        GObjectPtr<GAppInfo> file_manager =
            GObjectPtr<GAppInfo>::adopt(g_app_info_get_default_for_type("inode/directory", FALSE));
        if (file_manager && launch_app(file_manager.get(), uri))
          return {};
        return launch_default_for_uri(uri);
      }
    }
    return launch_default_for_uri(target_uri(target));
  }

  Result<void> show_items(const std::string& parent,
                          const std::vector<std::string>& items) override {
    // The bus is reached only here, so that a run that never shows files never connects.
    GError* raw = nullptr;
    auto bus =
        GObjectPtr<GDBusConnection>::adopt(g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &raw));
    ErrorPtr bus_error(raw);
    if (bus) {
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
      GVariant* reply = g_dbus_connection_call_sync(
          bus.get(), "org.freedesktop.FileManager1", "/org/freedesktop/FileManager1",
          "org.freedesktop.FileManager1", "ShowItems", g_variant_new("(ass)", &uris, ""), nullptr,
          G_DBUS_CALL_FLAGS_NONE, kShowItemsTimeoutMs, nullptr, &raw);
      ErrorPtr call_error(raw);
      if (reply) {
        g_variant_unref(reply);
        return {};
      }
    }
    // No file manager on the bus (or no bus at all): the folder alone is the next best thing.
    return open(parent, std::nullopt);
  }
};

}  // namespace

std::shared_ptr<SystemOpener> make_system_opener() {
  return std::make_shared<GioSystemOpener>();
}

}  // namespace shell::opener
