// What start-up composes, checked through the questions the platform layer asks: the page
// scripts, the first address, the page requests, the posted calls (the application's handler,
// the opener and the core plugins), navigation and window events.

#include "lib/shell_app.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <future>
#include <mutex>
#include <string>
#include <vector>

#include "lib/app_description.h"
#include "scripts/opener_scripts.h"
#include "scripts/page_scripts.h"
#include "support/fake_webview.h"
#include "support/user_folders.h"
#include "webview/launch.h"

namespace shell {

AssetTable fixture_asset_table();

namespace {

using nlohmann::json;

// The invoke key handed to describe_application. Each posted message carries it under
// __SHELL_INVOKE_KEY__, and the transport script is expected to embed it.
constexpr char kKey[] = "abcdefghij0123456789";
// Far beyond any real answer; only a lost one reaches it.
constexpr auto kLostAnswer = std::chrono::seconds(60);

// Reports each address it is asked to open as opened, then records it: once a test sees the
// address, the page has had its answer.
class RecordingOpener final : public opener::SystemOpener {
 public:
  void open(std::string target, std::optional<std::string>, opener::OpenDone done) override {
    done({});
    {
      std::lock_guard lock(m_mutex);
      m_opened.push_back(std::move(target));
    }
    // Notified after the lock is released, so a woken wait_for can take the mutex at once.
    m_changed.notify_all();
  }
  void show_items(std::string, std::vector<std::string>, opener::OpenDone done) override {
    done({});
  }
  // The addresses opened once there are `count` of them.
  std::vector<std::string> wait_for(std::size_t count) {
    std::unique_lock lock(m_mutex);
    // The predicate guards against spurious wakeups. On timeout the failure is recorded, but the
    // addresses seen so far are still returned, so the caller's comparison shows what was missing.
    if (!m_changed.wait_for(lock, kLostAnswer, [&] { return m_opened.size() >= count; }))
      ADD_FAILURE() << "only " << m_opened.size() << " addresses were opened";
    return m_opened;
  }

 private:
  std::mutex m_mutex;
  std::condition_variable m_changed;
  std::vector<std::string> m_opened;
};

class ShellAppTest : public ::testing::Test {
 protected:
  // Posts one call from the shell's own page and gives back the scripts it ran.
  std::vector<std::string> post(std::string_view cmd, const json& payload) {
    // The answer scripts must name callback 11; id 12 would mark an error. The page address passed
    // to handle_message is the shell's own.
    const json message = {{"cmd", cmd},
                          {"callback", 11},
                          {"error", 12},
                          {"payload", payload},
                          {"options", {{"customProtocolIpcBlocked", true}}},
                          {"__SHELL_INVOKE_KEY__", kKey}};
    // Cleared first, so the returned scripts are only those this one message produced.
    m_webview.clear_scripts();
    m_app.handle_message(message.dump(), "shell://localhost/", m_webview);
    return m_webview.scripts();
  }

  std::shared_ptr<RecordingOpener> m_opener = std::make_shared<RecordingOpener>();
  // m_opener is declared before m_app, so it already exists when member initialisation passes it
  // to describe_application.
  ShellApp m_app{describe_application(kKey, m_opener, testing::sample_user_folders()),
                 generate_context(fixture_asset_table())};
  testing::FakeWebview m_webview;
};

TEST_F(ShellAppTest, TheWindowOpensTheShellsPageWhichIsServedFromTheEmbeddedFiles) {
  EXPECT_EQ(start_address(m_app.context().main_window()), "shell://localhost/");

  std::promise<SchemeReply> answered;
  // The reply may come later or from another thread, hence the promise and a bounded wait rather
  // than reading a captured value directly.
  m_app.handle_scheme_request("shell", {"GET", "shell://localhost/", {}, {}}, m_webview,
                              [&](SchemeReply reply) { answered.set_value(std::move(reply)); });
  std::future<SchemeReply> reply = answered.get_future();
  ASSERT_EQ(reply.wait_for(kLostAnswer), std::future_status::ready);
  SchemeReply page = reply.get();
  EXPECT_EQ(page.status, 200);
  // value_or("") turns a missing header into a failed comparison instead of an exception.
  EXPECT_EQ(page.headers.get("Content-Type").value_or(""), "text/html");
}

TEST_F(ShellAppTest, PageScriptsCarryTheInvokeKeyTheOpenersScriptAndTheGlobalScripts) {
  const std::vector<std::string> scripts = m_app.page_scripts(m_webview);
  auto holds = [&](std::string_view part) {
    return std::any_of(scripts.begin(), scripts.end(), [&](const std::string& script) {
      return script.find(part) != std::string::npos;
    });
  };
  // The transport script must appear as a whole entry, while the opener and global scripts only
  // need to be contained in some entry, so they may be joined with other text.
  EXPECT_NE(std::find(scripts.begin(), scripts.end(), bridge_transport_script(kKey)),
            scripts.end());
  EXPECT_TRUE(holds(opener::link_click_script()));
  for (const std::string& global : m_app.context().global_page_scripts)
    EXPECT_TRUE(holds(global));
}

TEST_F(ShellAppTest, PostedCallsReachTheApplicationsHandlerAndTheCorePlugins) {
  struct Case {
    std::string cmd;
    json payload;
    json answer;
  };
  // The directory codes and expected paths follow from testing::sample_user_folders and the
  // generated context's identifier and package name.
  const Case cases[] = {
      {"greet", {{"name", "W"}}, "Hello, W! You've been greeted from the shell!"},
      {"plugin:path|resolve_directory", {{"directory", 12}, {"path", "f.txt"}}, "/tmp/f.txt"},
      {"plugin:path|resolve_directory",
       {{"directory", 14}},
       "/home/u/.local/share/" + m_app.context().settings.identifier},
      {"plugin:app|identifier", json::object(), m_app.context().settings.identifier},
      {"plugin:app|name", json::object(), m_app.context().package.name},
  };
  for (const Case& c : cases) {
    // Each call must yield exactly one script, a runCallback on id 11 with the answer encoded as
    // JSON.
    EXPECT_EQ(post(c.cmd, c.payload),
              std::vector<std::string>{"window.__SHELL_INTERNALS__.runCallback(11, " +
                                       c.answer.dump() + ")"})
        << c.cmd;
  }
}

TEST_F(ShellAppTest, AddressesGoToTheSystemOpenerFromOpenUrlAndFromNavigation) {
  post("plugin:opener|open_url", {{"url", "https://example.com/"}});
  // Waiting here guarantees the page's answer has been produced, since the opener answers before
  // it records.
  EXPECT_EQ(m_opener->wait_for(1), std::vector<std::string>{"https://example.com/"});
  EXPECT_EQ(m_webview.scripts(),
            std::vector<std::string>{"window.__SHELL_INTERNALS__.runCallback(11, null)"});

  // A navigation outside the shell's pages is handed over and reaches the same opener as open_url,
  // while a shell page is shown in the window.
  EXPECT_EQ(m_app.decide_navigation({"mailto:someone@example.com", true}, m_webview),
            NavigationPolicy::HandOver);
  EXPECT_EQ(m_opener->wait_for(2),
            (std::vector<std::string>{"https://example.com/", "mailto:someone@example.com"}));
  EXPECT_EQ(m_app.decide_navigation({"shell://localhost/courses.html", true}, m_webview),
            NavigationPolicy::Show);
}

TEST_F(ShellAppTest, WindowEventsReachThePagesListenersUntilANewDocumentStarts) {
  // Handler 5 is the page's listener id; the target kind Any registers the listener for this
  // window's events.
  post("plugin:event|listen",
       {{"event", "shell://drag-drop"}, {"target", {{"kind", "Any"}}}, {"handler", 5}});
  m_webview.clear_scripts();
  m_app.emit_window_event(m_webview, "shell://drag-drop", {{"paths", {"/a"}}});
  // Exactly one script must carry both the event name and the payload path.
  std::vector<std::string> delivered = m_webview.take_scripts();
  ASSERT_EQ(delivered.size(), 1u);
  EXPECT_NE(delivered[0].find("shell://drag-drop"), std::string::npos) << delivered[0];
  EXPECT_NE(delivered[0].find("/a"), std::string::npos) << delivered[0];

  // A new document drops the listeners the previous one registered, so the same event now runs no
  // script.
  m_app.document_started(m_webview);
  m_app.emit_window_event(m_webview, "shell://drag-drop", {{"paths", {"/a"}}});
  EXPECT_TRUE(m_webview.scripts().empty());
}

}  // namespace
}  // namespace shell
