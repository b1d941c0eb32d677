// The task pool of the fuzz targets: tasks wait in a queue until the target runs them on its
// own thread, so that every input is answered in full before the next one, in one order.

#include <deque>
#include <functional>
#include <mutex>
#include <utility>

#include "base/task_pool.h"
#include "fuzz/bridge_fuzzing.h"

namespace shell {
namespace {

std::mutex g_mutex;
std::deque<std::function<void()>> g_tasks;

}  // namespace

void spawn_task(std::function<void()> task) {
  std::lock_guard lock(g_mutex);
  g_tasks.push_back(std::move(task));
}

namespace fuzzing {

void run_queued_tasks() {
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(g_mutex);
      if (g_tasks.empty())
        return;
      task = std::move(g_tasks.front());
      g_tasks.pop_front();
    }
    task();
  }
}

}  // namespace fuzzing
}  // namespace shell
