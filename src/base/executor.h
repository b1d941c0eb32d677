#pragma once
// Where work runs. Portable code decides what runs on a worker and what on the UI thread; the
// platform layer provides the threads, and tests run everything inline or on threads of their
// own.

#include <deque>
#include <functional>
#include <memory>
#include <mutex>

namespace shell {

class Executor {
 public:
  virtual ~Executor() = default;
  // Runs `work` on a worker thread. Tasks given one after another may run at once and in any
  // order.
  virtual void run_on_worker(std::function<void()> work) = 0;
  // Runs `work` on the UI thread: at once when called there, otherwise after the work already
  // handed over from the calling thread.
  virtual void run_on_ui(std::function<void()> work) = 0;
};

// Runs all work at once on the calling thread, which stands for both kinds: a caller on the
// UI thread then finishes every step before it returns, as unit tests and fuzz targets want.
Executor& inline_executor();

// Runs tasks on an executor's workers one at a time, in the order they were posted. A task
// posted while another runs waits for it. The queue may go away as soon as its last task has
// run: the worker that ran it holds the queue's state until it has let go of it.
class SerialQueue {
 public:
  explicit SerialQueue(Executor& executor);
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  void post(std::function<void()> task);

 private:
  struct State {
    std::mutex mutex;
    std::deque<std::function<void()>> tasks;
    bool draining = false;
  };
  static void drain(State& state);

  Executor& m_executor;
  std::shared_ptr<State> m_state;
};

}  // namespace shell
