/*
 * Tests SerialQueue over two executors. With the inline executor, a task posted from inside a
 * running task must wait until that task ends. With a pool executor, 500 tasks handed to worker
 * threads must still run one at a time, in the order they were posted.
 */
#include "base/executor.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/task_pool.h"

namespace shell {
namespace {

// Workers on the process's task pool; the UI side is not used here.
class PoolExecutor final : public Executor {
 public:
  // Each task goes to spawn_task and may land on any pool thread, so only the queue keeps them
  // from running at once.
  void run_on_worker(std::function<void()> work) override { spawn_task(std::move(work)); }
  void run_on_ui(std::function<void()> work) override { work(); }
};

TEST(SerialQueueTest, InlineTasksPostedFromATaskRunAfterIt) {
  SerialQueue queue(inline_executor());
  std::vector<std::string> order;
  queue.post([&] {
    order.push_back("first starts");
    queue.post([&] { order.push_back("second"); });
    order.push_back("first ends");
  });
  queue.post([&] { order.push_back("third"); });
  EXPECT_EQ(order, (std::vector<std::string>{"first starts", "first ends", "second", "third"}));
}

TEST(SerialQueueTest, WorkerTasksRunOneAtATimeInPostedOrder) {
  constexpr int kTasks = 500;
  PoolExecutor executor;
  SerialQueue queue(executor);
  std::mutex mutex;
  std::condition_variable all_done;
  std::vector<int> order;
  std::atomic<int> running{0};
  std::atomic<bool> overlapped{false};
  for (int i = 0; i < kTasks; ++i) {
    queue.post([&, i] {
      // A nonzero count before this task's own increment means another task was running at the
      // same time.
      if (running.fetch_add(1) != 0)
        overlapped = true;
      // Every fiftieth task yields in the middle, which widens the window in which an overlap
      // would be caught.
      if (i % 50 == 0)
        std::this_thread::yield();
      running.fetch_sub(1);
      std::lock_guard lock(mutex);
      order.push_back(i);
      if (order.size() == kTasks)
        all_done.notify_one();
    });
  }
  std::unique_lock lock(mutex);
  // The wait is bounded, so a lost or stuck task fails the test after a minute instead of hanging
  // it.
  ASSERT_TRUE(
      all_done.wait_for(lock, std::chrono::minutes(1), [&] { return order.size() == kTasks; }));
  EXPECT_FALSE(overlapped);
  for (int i = 0; i < kTasks; ++i)
    ASSERT_EQ(order[i], i);
}

}  // namespace
}  // namespace shell
