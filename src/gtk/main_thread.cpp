/*
 * Hands work to GLib's default main context. Each closure is moved to the heap, run once by
 * run_once, and deleted by destroy when its source is done. PlatformExecutor maps the shell's
 * Executor calls either to a worker task or to this UI path.
 */
#include "gtk/main_thread.h"

#include <glib.h>

#include "base/task_pool.h"
#include "webview/host.h"

namespace shell::gtk {
namespace {

gboolean run_once(gpointer data) noexcept {
  auto* work = static_cast<std::function<void()>*>(data);
  (*work)();
  return G_SOURCE_REMOVE;
}

void destroy(gpointer data) noexcept {
  delete static_cast<std::function<void()>*>(data);
}

class PlatformExecutor final : public Executor {
 public:
  void run_on_worker(std::function<void()> work) override { spawn_task(std::move(work)); }
  void run_on_ui(std::function<void()> work) override { run_on_main_thread(std::move(work)); }
};

}  // namespace

void run_on_main_thread(std::function<void()> work) {
  // With the default context, GLib runs the work at once when the caller already owns that
  // context, and queues it otherwise.
  g_main_context_invoke_full(nullptr, G_PRIORITY_DEFAULT, run_once,
                             new std::function<void()>(std::move(work)), destroy);
}

void run_on_main_thread_when_idle(std::function<void()> work) {
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, run_once, new std::function<void()>(std::move(work)),
                  destroy);
}

}  // namespace shell::gtk

namespace shell {

Executor& platform_executor() {
  static gtk::PlatformExecutor executor;
  return executor;
}

}  // namespace shell
