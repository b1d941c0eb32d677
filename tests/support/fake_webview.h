#pragma once
// The web view of the tests: it records the scripts run in it (from any thread), answers
// window queries from a FakeWindow, and runs deferred work at once unless a test holds it to
// see what one turn of the UI thread batches.

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "support/fake_window.h"
#include "webview/webview.h"

namespace shell::testing {

class FakeWebview : public WebviewHandle {
 public:
  // The web view `label` in the window of the same label.
  explicit FakeWebview(std::string label = "main") : m_label(std::move(label)) {}

  std::string window_label() const override { return m_label; }
  std::string label() const override { return m_label; }
  bool alive() const override { return m_alive; }
  void eval(std::string script) override {
    std::lock_guard lock(m_mutex);
    m_scripts.push_back(std::move(script));
  }
  WindowControl& window() override { return fake_window; }
  void defer(std::function<void()> work) override {
    if (hold_deferred)
      deferred.push_back(std::move(work));
    else
      work();
  }

  // The scripts run so far, in order.
  std::vector<std::string> scripts() const {
    std::lock_guard lock(m_mutex);
    return m_scripts;
  }
  // The scripts run since the last take, which forgets them.
  std::vector<std::string> take_scripts() {
    std::lock_guard lock(m_mutex);
    return std::exchange(m_scripts, {});
  }
  void clear_scripts() { take_scripts(); }
  void set_alive(bool alive) { m_alive = alive; }
  // Runs the work held since the last run.
  void run_deferred() {
    auto work = std::exchange(deferred, {});
    for (auto& item : work)
      item();
  }

  FakeWindow fake_window;
  bool hold_deferred = false;
  std::vector<std::function<void()>> deferred;

 private:
  std::string m_label;
  std::atomic<bool> m_alive = true;
  mutable std::mutex m_mutex;
  std::vector<std::string> m_scripts;
};

}  // namespace shell::testing
