/*
 * Drives the bridge from several threads at once and checks the outcome. The first test answers
 * kept "later" calls and sends channel data from task-pool threads while the main thread keeps
 * dispatching, then waits on a shared counter for every answer. ProbePlugin and TimelineWebview
 * write into one timeline, which BridgeThreadsTest hands to a bridge built on a ThreadedExecutor.
 * Draining that executor runs the UI work on the test thread, so the timeline shows where each
 * call ran and the order in which outcomes arrived.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <optional>

#include "base/task_pool.h"
#include "bridge/bridge.h"
#include "bridge_fakes.h"
#include "lib/app_command.h"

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
  // Every request shares this callback, and it may run on the main thread or on a pool thread, so
  // the count is taken under the mutex. Only the exact 800th answer, two per loop pass, wakes the
  // waiter.
  auto count = [&](SchemeReply) {
    std::lock_guard lock(mutex);
    if (++answers == 2 * kCalls)
      all_done.notify_one();
  };
  for (int i = 0; i < kCalls; ++i) {
    bridge.handle_bridge_request(testing::bridge_request("plugin:opener|later", "{}"), webview,
                                 count);
    bridge.handle_bridge_request(testing::bridge_request("greet", R"({"name":"x"})"), webview,
                                 count);
    // take_kept empties the plugin's list, so each kept responder is handed to exactly one task.
    for (ResponderPtr responder : plugin->take_kept()) {
      spawn_task([responder, &bridge, &webview, i] {
        {
          // The channel lives only inside this block, so it is gone before the responder is
          // answered. Odd i sends 2000 bytes and even i sends 10. The final check expects only the
          // 200 larger sends to stay in the channel queue.
          Channel channel(webview, bridge.channel_queue(), 5, Channel::Kind::Indexed);
          channel.send(BytesReply{Bytes(i % 2 ? 2000 : 10, 1)});
        }
        resolve(*responder, i);
        resolve(*responder, -1);  // a second answer is ignored
      });
    }
  }
  // The predicate covers spurious wakeups and answers that all arrived before the wait began. The
  // two-minute limit turns a hang into a failure.
  std::unique_lock lock(mutex);
  ASSERT_TRUE(
      all_done.wait_for(lock, std::chrono::minutes(2), [&] { return answers == 2 * kCalls; }));
  EXPECT_EQ(answers, 2 * kCalls);
  EXPECT_EQ(bridge.channel_queue().size(), static_cast<std::size_t>(kCalls / 2));
}

// "probe" with two commands that answer their payload and record where they ran: "anywhere"
// may run on any thread, "ui" needs the UI thread.
class ProbePlugin : public Plugin {
 public:
  explicit ProbePlugin(testing::ThreadedExecutor& executor, std::vector<std::string>& timeline)
      : m_executor(executor), m_timeline(timeline) {}
  std::string_view name() const override { return "probe"; }
  // Only "anywhere" may leave the UI thread; every other name, unknown ones included, is placed on
  // it.
  CommandThread command_thread(std::string_view command) const override {
    return command == "anywhere" ? CommandThread::Any : CommandThread::Ui;
  }
  bool handle_command(Invocation& invocation) override {
    if (invocation.command != "anywhere" && invocation.command != "ui")
      return false;
    const auto& payload = std::get<nlohmann::json>(invocation.payload);
    // The thread is sampled before locking. Calls can run on workers and on the UI thread at the
    // same time, so the shared timeline is written under m_mutex.
    bool on_ui = m_executor.on_ui_thread();
    {
      std::lock_guard lock(m_mutex);
      m_timeline.push_back("call " + payload.value("id", std::string()) +
                           (on_ui ? " on ui" : " on worker"));
    }
    resolve(*invocation.responder, payload);
    return true;
  }

 private:
  testing::ThreadedExecutor& m_executor;
  std::vector<std::string>& m_timeline;
  std::mutex m_mutex;
};

// Records the bridge's own console scripts in the timeline the probe writes to.
class TimelineWebview : public testing::FakeWebview {
 public:
  explicit TimelineWebview(std::vector<std::string>& timeline) : m_timeline(timeline) {}
  void eval(std::string script) override {
    // Only console.error scripts are recorded, cut to their first 40 characters. That is enough to
    // tell a JSON parse failure from the oversize notice.
    if (script.starts_with("console.error("))
      m_timeline.push_back(script.substr(0, 40));
    testing::FakeWebview::eval(std::move(script));
  }

 private:
  std::vector<std::string>& m_timeline;
};

permissions::ResolvedPermissionSet probe_permissions() {
  permissions::ResolvedPermissionSet::CommandMap allowed;
  for (const char* key : {"plugin:probe|anywhere", "plugin:probe|ui"})
    allowed[key].push_back(testing::local_grant());
  return permissions::ResolvedPermissionSet(std::move(allowed), {}, {}, {}, false);
}

nlohmann::json probe_payload(std::string id, std::size_t size) {
  // The fill ends with a double quote and a two-byte UTF-8 character. The dumped text therefore
  // holds an escape and non-ASCII bytes that must come back unchanged.
  return {{"id", std::move(id)}, {"fill", std::string(size, 'f') + "\"\xC3\xA9"}};
}

class BridgeThreadsTest : public ::testing::Test {
 protected:
  // Member order matters: permissions, executor, timeline and web view are declared before
  // m_bridge, so they exist when it is constructed. No application handler is passed, and log
  // lines are dropped.
  BridgeThreadsTest() : m_bridge(testing::kTestKey, m_permissions, nullptr, m_executor) {
    m_bridge.register_plugin(std::make_unique<ProbePlugin>(m_executor, m_timeline));
    m_bridge.set_log_sink([](std::string_view) {});
  }

  permissions::ResolvedPermissionSet m_permissions = probe_permissions();
  testing::ThreadedExecutor m_executor;
  std::vector<std::string> m_timeline;
  TimelineWebview m_webview{m_timeline};
  Bridge m_bridge;
};

// Large calls are parsed, carried out and answered on workers when their command may run
// anywhere; whatever thread did the work, the reply is the exact JSON text.
TEST_F(BridgeThreadsTest, LargeCallsOfCommandsThatMayRunAnywhereRunOnWorkers) {
  // A 10-byte "anywhere" call stays on the UI thread, and one byte past kMaxInlineCall moves it to
  // a worker. A "ui" call of that size still runs on the UI thread.
  struct Case {
    std::string command;
    std::size_t size;
    std::string ran;
  } cases[] = {
      {"anywhere", 10, "on ui"},
      {"anywhere", kMaxInlineCall + 1, "on worker"},
      {"ui", kMaxInlineCall + 1, "on ui"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.command + " " + std::to_string(c.size));
    m_timeline.clear();
    nlohmann::json payload = probe_payload("p", c.size);
    std::string body = payload.dump();
    std::optional<SchemeReply> reply;
    std::mutex mutex;
    m_bridge.handle_bridge_request(testing::bridge_request("plugin:probe|" + c.command, body),
                                   m_webview, [&](SchemeReply answer) {
                                     std::lock_guard lock(mutex);
                                     reply = std::move(answer);
                                   });
    // drain returns only once no UI work is queued and no worker is busy, so the call has been
    // answered by then, wherever it ran.
    m_executor.drain();
    std::lock_guard lock(mutex);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->headers.get("shell-response").value_or(""), "ok");
    EXPECT_EQ(std::string(reply->body.begin(), reply->body.end()), body);
    EXPECT_EQ(m_timeline, std::vector<std::string>{"call p " + c.ran});
  }
}

// Posted messages are parsed on workers, a large one for much longer than a small one, yet
// each one's outcome comes in the order they were posted.
TEST_F(BridgeThreadsTest, PostedMessagesKeepTheirOrder) {
  auto message = [](std::string id, std::size_t size, std::string key = testing::kTestKey) {
    return nlohmann::json{{"cmd", "plugin:probe|ui"},
                          {"callback", 1},
                          {"error", 2},
                          {"payload", probe_payload(std::move(id), size)},
                          {"options", {{"customProtocolIpcBlocked", true}}},
                          {"__SHELL_INVOKE_KEY__", std::move(key)}}
        .dump();
  };
  // The six posts are: a large valid message, a truncated JSON text, a small message, an oversize
  // notice, a wrong-key message and one at exactly kMaxInlineCall. The wrong-key post leaves no
  // entry, since it runs no script and the log sink is silent. The rest appear in posting order,
  // although the first takes longest to parse.
  m_bridge.handle_bridge_message(message("1", 4 * kMaxInlineCall), "shell://localhost/", m_webview);
  m_bridge.handle_bridge_message("{\"cmd\":", "shell://localhost/", m_webview);
  m_bridge.handle_bridge_message(message("3", 10), "shell://localhost/", m_webview);
  m_bridge.handle_oversized_message(m_webview);
  m_bridge.handle_bridge_message(message("5", 2 * kMaxInlineCall, "wrong"), "shell://localhost/",
                                 m_webview);
  m_bridge.handle_bridge_message(message("6", kMaxInlineCall), "shell://localhost/", m_webview);
  m_executor.drain();
  EXPECT_EQ(m_timeline, (std::vector<std::string>{
                            "call 1 on ui",
                            "console.error(\"JSON error: [json.excepti",
                            "call 3 on ui",
                            "console.error(\"posted message is larger ",
                            "call 6 on ui",
                        }));
}

}  // namespace
}  // namespace shell
