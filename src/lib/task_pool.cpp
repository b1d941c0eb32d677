#include "lib/task_pool.h"

#include <algorithm>
#include <asio/post.hpp>
#include <asio/thread_pool.hpp>
#include <thread>
#include <utility>

namespace shell {
namespace {

asio::thread_pool& pool() {
  // Never destroyed: joining at exit would make the end of the process wait for whatever
  // command work is still running, and the process ends with its threads anyway.
  static auto* instance = new asio::thread_pool(std::max(1u, std::thread::hardware_concurrency()));
  return *instance;
}

}  // namespace

void spawn_task(std::function<void()> task) { asio::post(pool(), std::move(task)); }

}  // namespace shell
