#pragma once
// What the bridge's fuzz targets share: the one place where they hand the bridge a request
// or a posted message and collect what came back (the scripts run in the recording web view
// of the tests among it), the layout of a posted-message input, and the way a broken rule becomes a
// crash.

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/result.h"
#include "bridge/bridge.h"
#include "bridge/channel.h"
#include "fuzz/bridge_answers.h"
#include "support/fake_webview.h"

namespace shell::fuzzing {

// The fuzz targets link a task pool that queues tasks instead of handing them to workers.
// This runs the queued tasks, and those they queue in turn, on the calling thread.
void run_queued_tasks();

// A broken rule ends the run as a crash, so that libFuzzer keeps the input.
[[noreturn]] inline void report_fault(std::string_view rule) {
  std::fprintf(stderr, "broken rule: %.*s\n", static_cast<int>(rule.size()), rule.data());
  std::abort();
}

inline void require(const Result<void>& checked) {
  if (!checked)
    report_fault(checked.error());
}

// One bridge as a fuzz target drives it. Each call runs everything the call set off before
// it returns, so that what the bridge answered can be taken and checked at once.
class BridgeProbe {
 public:
  explicit BridgeProbe(Bridge& bridge) : m_bridge(bridge) {
    m_bridge.set_log_sink([this](std::string_view line) {
      std::lock_guard lock(m_mutex);
      m_log.emplace_back(line);
    });
  }
  ~BridgeProbe() {
    m_bridge.set_log_sink([](std::string_view) {});
  }
  BridgeProbe(const BridgeProbe&) = delete;
  BridgeProbe& operator=(const BridgeProbe&) = delete;

  testing::FakeWebview& webview() { return m_webview; }

  void request(SchemeRequest request) {
    m_bridge.handle_bridge_request(std::move(request), m_webview, [this](SchemeReply reply) {
      std::lock_guard lock(m_mutex);
      m_replies.push_back(std::move(reply));
    });
    run_queued_tasks();
  }

  void post(std::string_view text, std::string_view source_url) {
    m_bridge.handle_bridge_message(std::string(text), std::string(source_url), m_webview);
    run_queued_tasks();
  }

  // What the bridge answered since the last take.
  RequestAnswers take_request_answers() {
    std::lock_guard lock(m_mutex);
    return {std::exchange(m_replies, {}), std::exchange(m_log, {})};
  }
  MessageAnswers take_message_answers() {
    std::lock_guard lock(m_mutex);
    return {m_webview.take_scripts(), std::exchange(m_log, {})};
  }

 private:
  Bridge& m_bridge;
  testing::FakeWebview m_webview;
  std::mutex m_mutex;
  std::vector<SchemeReply> m_replies;
  std::vector<std::string> m_log;
};

// An input of the posted-message targets: the address of the posting page, then each posted
// text, separated by NUL bytes. A posted text reaches the shell as a C string, so it never
// holds a NUL itself. At most `max_messages` texts are taken.
struct PostedInput {
  std::string_view source_url;
  std::vector<std::string_view> messages;
};

inline PostedInput split_posted_input(std::string_view input, std::size_t max_messages) {
  PostedInput posted;
  std::size_t end = input.find('\0');
  posted.source_url = input.substr(0, end);
  while (end != std::string_view::npos && posted.messages.size() < max_messages) {
    input.remove_prefix(end + 1);
    end = input.find('\0');
    posted.messages.push_back(input.substr(0, end));
  }
  return posted;
}

// Posts each text of a posted-message input in turn and checks what each one caused.
// `settle` runs after each post, for answers that the target's own plugins still owe.
inline void post_and_check(BridgeProbe& probe, std::string_view input,
                           const std::function<void()>& settle = {}) {
  constexpr std::size_t kMaxMessages = 16;
  // Channel data ids start at 0 in every input, so that a later message can fetch an answer
  // that an earlier one queued.
  set_next_channel_data_id_for_testing(0);
  PostedInput posted = split_posted_input(input, kMaxMessages);
  for (std::string_view text : posted.messages) {
    probe.post(text, posted.source_url);
    if (settle)
      settle();
    require(check_message_answers(text, probe.take_message_answers()));
  }
}

}  // namespace shell::fuzzing
