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

void SerialQueue::post(std::function<void()> task) {
  {
    std::lock_guard lock(m_mutex);
    m_tasks.push_back(std::move(task));
    if (m_draining)
      return;
    m_draining = true;
  }
  m_executor.run_on_worker([this] { drain(); });
}

void SerialQueue::drain() {
  for (;;) {
    std::function<void()> task;
    {
      std::lock_guard lock(m_mutex);
      if (m_tasks.empty()) {
        m_draining = false;
        return;
      }
      task = std::move(m_tasks.front());
      m_tasks.pop_front();
    }
    task();
  }
}

}  // namespace shell
