#include "base/task_pool.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <future>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

namespace shell {
namespace {

TEST(TaskPoolTest, RunsEveryTaskOffTheCallingThread) {
  constexpr int kTasks = 200;
  std::mutex mutex;
  std::condition_variable done;
  int finished = 0;
  std::set<std::thread::id> threads;
  for (int i = 0; i < kTasks; ++i) {
    spawn_task([&] {
      std::lock_guard lock(mutex);
      threads.insert(std::this_thread::get_id());
      if (++finished == kTasks)
        done.notify_one();
    });
  }
  std::unique_lock lock(mutex);
  done.wait(lock, [&] { return finished == kTasks; });
  EXPECT_FALSE(threads.contains(std::this_thread::get_id()));
}

TEST(TaskPoolDeathTest, ATaskThatThrowsEndsTheProcessWithAReport) {
  // The pool's threads do not survive a fork, so the child must start afresh.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(
      {
        spawn_task([] { throw std::runtime_error("boom"); });
        // Wait for the task's end of the process; nothing else can wake this.
        std::promise<void>().get_future().wait();
      },
      "thread '.*' \\([0-9]+\\): command task failed: boom");
}

}  // namespace
}  // namespace shell
