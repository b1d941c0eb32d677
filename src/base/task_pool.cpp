#include "base/task_pool.h"

#include <algorithm>
#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <exception>
#include <string>
#include <thread>
#include <utility>

#include "base/fatal.h"

namespace shell {
namespace {

asio::thread_pool& pool() {
  // Never destroyed: joining at exit would make the end of the process wait for whatever
  // command work is still running, and the process ends with its threads anyway.
  static auto* instance = new asio::thread_pool(std::max(1u, std::thread::hardware_concurrency()));
  return *instance;
}

}  // namespace

void spawn_task(std::function<void()> task) {
  asio::post(pool(), [task = std::move(task)] {
    // A task that throws is an internal fault. Left to the pool it would end the process
    // through std::terminate with no report of ours; end it the way every fatal fault ends.
    try {
      task();
    } catch (const std::exception& error) {
      fail_fast(std::string("command task failed: ") + error.what());
    } catch (...) {
      fail_fast("command task failed with an exception that is not a std::exception");
    }
  });
}

}  // namespace shell
