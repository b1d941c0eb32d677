#pragma once
// Test doubles for the bridge: a plugin that records the calls it serves, a request body, an
// executor with a UI thread of the test's own, and a small permission set. The web view is
// support/fake_webview.h's.

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/executor.h"
#include "base/task_pool.h"
#include "bridge/bridge.h"
#include "context/permissions/resolved_set.h"
#include "lib/app_command.h"
#include "support/fake_webview.h"

namespace shell::testing {

// "opener" with the commands "open_url" (answers null), "echo" (answers its payload as it
// came: JSON or bytes), "bytes" (answers its payload as bytes: the bytes, or the JSON text)
// and "later" (keeps the responder for the test to answer).
class RecordingPlugin : public Plugin {
 public:
  std::string_view name() const override { return "opener"; }
  bool handle_command(Invocation& invocation) override {
    std::lock_guard lock(m_mutex);
    m_calls.push_back(invocation.command);
    if (invocation.command == "open_url") {
      resolve(*invocation.responder, nullptr);
    } else if (invocation.command == "echo") {
      if (auto* json = std::get_if<nlohmann::json>(&invocation.payload))
        invocation.responder->respond(JsonReply{json->dump()});
      else
        invocation.responder->respond(BytesReply{std::get<Bytes>(invocation.payload)});
    } else if (invocation.command == "bytes") {
      if (auto* json = std::get_if<nlohmann::json>(&invocation.payload)) {
        std::string text = json->dump();
        invocation.responder->respond(BytesReply{Bytes(text.begin(), text.end())});
      } else {
        invocation.responder->respond(BytesReply{std::get<Bytes>(invocation.payload)});
      }
    } else if (invocation.command == "later") {
      m_kept.push_back(invocation.responder);
    } else {
      return false;
    }
    return true;
  }
  std::vector<std::string> calls() const {
    std::lock_guard lock(m_mutex);
    return m_calls;
  }
  std::vector<ResponderPtr> take_kept() {
    std::lock_guard lock(m_mutex);
    return std::move(m_kept);
  }

 private:
  mutable std::mutex m_mutex;
  std::vector<std::string> m_calls;
  std::vector<ResponderPtr> m_kept;
};

// A request body that the bridge has to ask for: it hands over its bytes or its read error,
// at once or when the test says, and records how it was asked.
class FakeBody : public RequestBody {
 public:
  enum class When { AtOnce, Later };
  explicit FakeBody(Result<Bytes> outcome, When when = When::AtOnce)
      : m_outcome(std::move(outcome)), m_when(when) {}

  void read(std::size_t limit, Done done) override {
    ++reads;
    last_limit = limit;
    m_done = std::move(done);
    if (m_when == When::AtOnce)
      complete();
  }
  // Hands over the outcome of a read that was asked for.
  void complete() {
    Done done = std::move(m_done);
    if (done)
      done(std::move(m_outcome));
  }

  int reads = 0;
  std::size_t last_limit = 0;

 private:
  Result<Bytes> m_outcome;
  When m_when;
  Done m_done;
};

// Workers are the task pool's threads; the UI thread is the test's own, which runs the work
// handed to it while it drains the executor.
class ThreadedExecutor : public Executor {
 public:
  void run_on_worker(std::function<void()> work) override {
    {
      std::lock_guard lock(m_mutex);
      ++m_working;
    }
    spawn_task([this, work = std::move(work)] {
      work();
      std::lock_guard lock(m_mutex);
      --m_working;
      m_changed.notify_all();
    });
  }
  void run_on_ui(std::function<void()> work) override {
    if (on_ui_thread()) {
      work();
      return;
    }
    std::lock_guard lock(m_mutex);
    m_ui_work.push_back(std::move(work));
    m_changed.notify_all();
  }
  bool on_ui_thread() const { return std::this_thread::get_id() == m_ui_thread; }

  // Runs the UI thread's work until none is left anywhere.
  void drain() {
    for (;;) {
      std::function<void()> work;
      {
        std::unique_lock lock(m_mutex);
        m_changed.wait(lock, [&] { return !m_ui_work.empty() || m_working == 0; });
        if (m_ui_work.empty())
          return;
        work = std::move(m_ui_work.front());
        m_ui_work.pop_front();
      }
      work();
    }
  }

 private:
  const std::thread::id m_ui_thread = std::this_thread::get_id();
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::deque<std::function<void()>> m_ui_work;
  int m_working = 0;
};

inline permissions::AllowedCommand local_grant() {
  permissions::AllowedCommand grant;
  grant.window_patterns = {"main"};
  return grant;
}

inline permissions::AllowedCommand remote_grant(std::string pattern) {
  permissions::AllowedCommand grant;
  grant.origin_kind = permissions::OriginKind::Remote;
  grant.remote_pattern = std::move(pattern);
  grant.window_patterns = {"main"};
  return grant;
}

// Grants the opener's test commands and one "tray" command to the shell's own pages; nothing
// to remote pages except "echo" from https://trusted.example.
inline permissions::ResolvedPermissionSet make_test_permissions() {
  permissions::ResolvedPermissionSet::CommandMap allowed;
  for (const char* key : {"plugin:opener|open_url", "plugin:opener|echo", "plugin:opener|bytes",
                          "plugin:opener|later", "plugin:opener|nope",
                          "plugin:opener|open_url|extra", "plugin:tray|set_icon"})
    allowed[key].push_back(local_grant());
  allowed["plugin:opener|echo"].push_back(remote_grant("https://trusted.example*"));
  return permissions::ResolvedPermissionSet(std::move(allowed), {}, {}, {}, false);
}

inline constexpr char kTestKey[] = "abcdefghij0123456789";

// A well-formed JSON call of `command` from the shell's own page.
inline SchemeRequest bridge_request(std::string command, std::string body) {
  SchemeRequest request{"POST", "ipc://localhost/" + command, {}, Bytes(body.begin(), body.end())};
  for (auto [name, value] : {std::pair{"Shell-Invoke-Key", kTestKey},
                             {"Origin", "shell://localhost"},
                             {"Shell-Callback", "1"},
                             {"Shell-Error", "2"},
                             {"Content-Type", "application/json"}})
    request.headers.add(name, value);
  return request;
}

// A bridge with the test permission set, the application's handler and the recording plugin.
class RecordingBridge {
 public:
  RecordingBridge() : bridge(kTestKey, permissions(), handle_app_command) {
    auto owned = std::make_unique<RecordingPlugin>();
    m_plugin = owned.get();
    bridge.register_plugin(std::move(owned));
  }

  // Answers, with null, every call whose responder the plugin kept.
  void answer_kept() {
    for (const auto& responder : m_plugin->take_kept())
      resolve(*responder, nullptr);
  }

  Bridge bridge;

 private:
  static const permissions::ResolvedPermissionSet& permissions() {
    static const permissions::ResolvedPermissionSet set = make_test_permissions();
    return set;
  }
  RecordingPlugin* m_plugin;
};

}  // namespace shell::testing
