// The desktop opener against a throw-away set of default applications: a desktop entry whose
// program appends its argument to a log file stands in for the browser, the mail program and
// the file manager.

#include "opener/system_opener.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <sstream>
#include <thread>

namespace shell::opener {
namespace {

namespace fs = std::filesystem;

class SystemOpenerTest : public ::testing::Test {
 protected:
  // GIO reads the desktop database once per process, so the environment is set before the
  // first GIO call of this test program and kept for all its tests.
  static void SetUpTestSuite() {
    std::string pattern = (fs::temp_directory_path() / "opener-gio-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    s_root = fs::canonical(pattern);
    fs::create_directories(s_root / "data/applications");
    fs::create_directories(s_root / "config");
    fs::create_directories(s_root / "folder");
    std::ofstream(s_root / "folder/item") << "x";

    fs::path recorder = s_root / "recorder.sh";
    std::ofstream(recorder) << "#!/bin/sh\nprintf '%s\\n' \"$1\" >> '" << log_path().string()
                            << "'\n";
    fs::permissions(recorder, fs::perms::owner_all);
    std::ofstream(s_root / "data/applications/recorder.desktop")
        << "[Desktop Entry]\nType=Application\nName=Recorder\nExec=" << recorder.string()
        << " %u\nMimeType=x-scheme-handler/https;x-scheme-handler/mailto;inode/directory;\n";
    std::ofstream(s_root / "config/mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/https=recorder.desktop\n"
           "x-scheme-handler/mailto=recorder.desktop\ninode/directory=recorder.desktop\n";
    // The same program as one that takes a startup notice, which GIO asks the launch context
    // for.
    std::ofstream(s_root / "data/applications/noticed.desktop")
        << "[Desktop Entry]\nType=Application\nName=Noticed\nStartupNotify=true\nExec="
        << recorder.string() << " %u\n";

    ::setenv("XDG_DATA_HOME", (s_root / "data").c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (s_root / "config").c_str(), 1);
    // No bus here, so showing items must fall back to opening the folder.
    ::setenv("DBUS_SESSION_BUS_ADDRESS", ("unix:path=" + (s_root / "no-bus").string()).c_str(), 1);
    ::unsetenv("DISPLAY");
    ::unsetenv("WAYLAND_DISPLAY");
  }
  static void TearDownTestSuite() { fs::remove_all(s_root); }

  void SetUp() override { fs::remove(log_path()); }

  static fs::path log_path() { return s_root / "opened.log"; }

  // The lines the recorder wrote, once it has written `count` of them. The launch returns
  // before the program runs, so the log is polled.
  static std::vector<std::string> recorded(std::size_t count) {
    std::vector<std::string> lines;
    for (int attempt = 0; attempt < 600 && lines.size() < count; ++attempt) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
      lines.clear();
      std::ifstream log(log_path());
      for (std::string line; std::getline(log, line);)
        lines.push_back(line);
    }
    return lines;
  }

  // GIO may hand a local file:// URI to the program as its path; both name the same folder.
  static std::vector<std::string> recorded_paths(std::size_t count) {
    std::vector<std::string> lines = recorded(count);
    for (std::string& line : lines)
      if (line.starts_with("file://"))
        line.erase(0, 7);
    return lines;
  }

  // Runs the default main context, as the UI thread does, until `finished` holds. The opener
  // starts its launches there and GIO reports their end there.
  static void run_loop_until(const std::function<bool()>& finished) {
    // Only a guard against hanging this test program: a lost answer never comes at all.
    for (int i = 0; i < 6000 && !finished(); ++i) {
      while (g_main_context_iteration(nullptr, FALSE)) {
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }

  // The answer to `request`, with the loop run until it comes.
  static Result<void> await(const std::function<void(OpenDone)>& request) {
    auto answer = std::make_shared<std::promise<Result<void>>>();
    std::future<Result<void>> answered = answer->get_future();
    request([answer](Result<void> outcome) { answer->set_value(std::move(outcome)); });
    run_loop_until(
        [&] { return answered.wait_for(std::chrono::seconds(0)) == std::future_status::ready; });
    if (answered.wait_for(std::chrono::seconds(0)) != std::future_status::ready)
      return Error{"no answer"};
    return answered.get();
  }

  static fs::path s_root;
  std::shared_ptr<SystemOpener> m_opener = make_system_opener();
};

fs::path SystemOpenerTest::s_root;

TEST_F(SystemOpenerTest, OpensUrlsWithTheDefaultHandlerExactlyAsGiven) {
  for (const char* url : {"https://example.test/x", "mailto:someone@example.test"}) {
    SetUp();
    Result<void> opened = await([&](OpenDone done) { m_opener->open(url, std::nullopt, done); });
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(recorded(1), std::vector<std::string>{url});
  }
}

TEST_F(SystemOpenerTest, OpensWithANamedProgramFoundByItsDesktopId) {
  for (const char* id : {"recorder", "recorder.desktop", "noticed"}) {
    SetUp();
    Result<void> opened =
        await([&](OpenDone done) { m_opener->open("https://example.test/y", id, done); });
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(recorded(1), std::vector<std::string>{"https://example.test/y"});
  }
}

TEST_F(SystemOpenerTest, OpensAFolderInTheFileManager) {
  Result<void> opened = await(
      [&](OpenDone done) { m_opener->open((s_root / "folder").string(), std::nullopt, done); });
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(recorded_paths(1), std::vector<std::string>{(s_root / "folder").string()});
}

// Only absolute paths are files: a URL whose text also names a folder under the current
// folder still goes to the handler of its scheme.
TEST_F(SystemOpenerTest, ARelativeTextIsNeverTakenForAFolder) {
  fs::path previous = fs::current_path();
  fs::create_directories(s_root / "cwd/https:/example.test");
  fs::current_path(s_root / "cwd");
  Result<void> opened =
      await([&](OpenDone done) { m_opener->open("https:/example.test/", std::nullopt, done); });
  fs::current_path(previous);
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(recorded(1), std::vector<std::string>{"https:/example.test/"});
}

TEST_F(SystemOpenerTest, ShowingItemsWithoutABusOpensTheirFolder) {
  Result<void> shown = await([&](OpenDone done) {
    m_opener->show_items((s_root / "folder").string(), {(s_root / "folder/item").string()}, done);
  });
  ASSERT_TRUE(shown) << shown.error();
  EXPECT_EQ(recorded_paths(1), std::vector<std::string>{(s_root / "folder").string()});
}

// A worker asks ten times while the UI thread holds its loop without running it, as when it
// is busy: every request returns without waiting for a launch, and all ten programs are
// started and answered without the loop running once.
TEST_F(SystemOpenerTest, NeverWaitsForTheUiThread) {
  constexpr int kOpens = 10;
  auto answers = std::make_shared<std::atomic<int>>(0);
  auto failures = std::make_shared<std::atomic<int>>(0);
  ASSERT_TRUE(g_main_context_acquire(nullptr));
  std::future<void> returned = std::async(std::launch::async, [&] {
    for (int i = 0; i < kOpens; ++i)
      m_opener->open("https://example.test/busy" + std::to_string(i), std::nullopt,
                     [answers, failures](Result<void> outcome) {
                       if (!outcome)
                         ++*failures;
                       ++*answers;
                     });
  });
  // Only a guard against hanging this test program: a waiting opener never returns at all.
  bool returned_at_once = returned.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  std::vector<std::string> opened = recorded(kOpens);
  for (int i = 0; i < 600 && *answers < kOpens; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  int answered_while_held = *answers;
  g_main_context_release(nullptr);
  EXPECT_TRUE(returned_at_once) << "the opener waited for a UI thread that did not run its loop";
  EXPECT_EQ(answered_while_held, kOpens) << "a launch waited for the UI thread's loop";
  EXPECT_EQ(*failures, 0);
  EXPECT_EQ(opened.size(), std::size_t{kOpens});
  returned.wait();
}

TEST_F(SystemOpenerTest, ReportsGioFailuresByTheirOwnMessage) {
  Result<void> opened =
      await([&](OpenDone done) { m_opener->open("no-such-scheme-handler:x", std::nullopt, done); });
  ASSERT_FALSE(opened);
  EXPECT_FALSE(opened.error().empty());
  // A GError's code is no errno value, so no "(os error N)" is made up from it.
  EXPECT_EQ(opened.error().find("os error"), std::string::npos) << opened.error();

  Result<void> with =
      await([&](OpenDone done) { m_opener->open("https://example.test", "no-such-app", done); });
  ASSERT_FALSE(with);
  EXPECT_EQ(with.error(), "no installed application has the desktop id no-such-app");
}

}  // namespace
}  // namespace shell::opener
