#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>

#include "bridge/bridge.h"
#include "bridge_fakes.h"
#include "lib/app_command.h"
#include "lib/task_pool.h"

namespace shell {
namespace {

// Commands answered on pool threads, and channel sends from them, while the main thread keeps
// dispatching: every call gets exactly one answer and the shared structures stay consistent.
TEST(BridgeConcurrencyTest, PoolThreadsAnswerWhileTheMainThreadDispatches) {
  constexpr int kCalls = 400;
  auto permissions = testing::make_test_permissions();
  Bridge bridge(testing::kTestKey, permissions, handle_app_command);
  auto owned = std::make_unique<testing::RecordingPlugin>();
  auto* plugin = owned.get();
  bridge.register_plugin(std::move(owned));
  testing::FakeWebview webview;

  std::mutex mutex;
  std::condition_variable all_done;
  int answers = 0;
  auto count = [&](SchemeReply) {
    std::lock_guard lock(mutex);
    if (++answers == 2 * kCalls)
      all_done.notify_one();
  };
  auto request = [](std::string command, std::string body) {
    SchemeRequest r{"POST", "ipc://localhost/" + command, {}, Bytes(body.begin(), body.end())};
    for (auto [name, value] : {std::pair{"Shell-Invoke-Key", testing::kTestKey},
                               {"Origin", "shell://localhost"},
                               {"Shell-Callback", "1"},
                               {"Shell-Error", "2"},
                               {"Content-Type", "application/json"}})
      r.headers.add(name, value);
    return r;
  };

  for (int i = 0; i < kCalls; ++i) {
    bridge.handle_bridge_request(request("plugin:opener|later", "{}"), webview, count);
    bridge.handle_bridge_request(request("greet", R"({"name":"x"})"), webview, count);
    for (ResponderPtr responder : plugin->take_kept()) {
      spawn_task([responder, &bridge, &webview, i] {
        {
          Channel channel(webview, bridge.channel_queue(), 5, Channel::Kind::kIndexed);
          channel.send(BytesReply{Bytes(i % 2 ? 2000 : 10, 1)});
        }
        resolve(*responder, i);
        resolve(*responder, -1);  // a second answer is ignored
      });
    }
  }
  std::unique_lock lock(mutex);
  ASSERT_TRUE(
      all_done.wait_for(lock, std::chrono::minutes(2), [&] { return answers == 2 * kCalls; }));
  EXPECT_EQ(answers, 2 * kCalls);
  EXPECT_EQ(bridge.channel_queue().size(), static_cast<std::size_t>(kCalls / 2));
}

}  // namespace
}  // namespace shell
