/*
 * Provides an executor that runs each task at once on the calling thread, and a queue that runs
 * posted tasks one at a time on an executor's workers. post appends under the mutex and starts a
 * drain only when none is running; drain takes tasks until the deque is empty.
 */
#include "base/executor.h"

#include <utility>

namespace shell {
namespace {

class InlineExecutor final : public Executor {
 public:
  void run_on_worker(std::function<void()> work) override { work(); }
  void run_on_ui(std::function<void()> work) override { work(); }
};

}  // namespace

Executor& inline_executor() {
  static InlineExecutor executor;
  return executor;
}

SerialQueue::SerialQueue(Executor& executor)
    : m_executor(executor), m_state(std::make_shared<State>()) {}

void SerialQueue::post(std::function<void()> task) {
  {
    std::lock_guard lock(m_state->mutex);
    m_state->tasks.push_back(std::move(task));
    // A drain is already running, and it will pick this task up. On the inline executor, a task
    // posted from inside a running task lands here and runs after it in the same loop, not nested
    // inside it.
    if (m_state->draining)
      return;
    m_state->draining = true;
  }
  // The lambda holds its own copy of the shared pointer, so the state lives on even if the queue
  // is destroyed mid-drain.
  m_executor.run_on_worker([state = m_state] { drain(*state); });
}

void SerialQueue::drain(State& state) {
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(state.mutex);
      if (state.tasks.empty()) {
        // The flag is cleared under the same lock as the emptiness check. A later post therefore
        // sees false and starts a new drain, so no task is left waiting.
        state.draining = false;
        return;
      }
      task = std::move(state.tasks.front());
      state.tasks.pop_front();
    }
    task();
  }
}

}  // namespace shell
