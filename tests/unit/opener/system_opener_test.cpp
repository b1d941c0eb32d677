// The desktop opener against a throw-away set of default applications: a desktop entry whose
// program appends its argument to a log file stands in for the browser, the mail program and
// the file manager.

#include "opener/system_opener.h"

#include <glib.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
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

  static fs::path s_root;
  std::shared_ptr<SystemOpener> m_opener = make_system_opener();
};

fs::path SystemOpenerTest::s_root;

TEST_F(SystemOpenerTest, OpensUrlsWithTheDefaultHandlerExactlyAsGiven) {
  for (const char* url : {"https://example.test/x", "mailto:someone@example.test"}) {
    SetUp();
    Result<void> opened = m_opener->open(url, std::nullopt);
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(recorded(1), std::vector<std::string>{url});
  }
}

TEST_F(SystemOpenerTest, OpensWithANamedProgramFoundByItsDesktopId) {
  for (const char* id : {"recorder", "recorder.desktop"}) {
    SetUp();
    Result<void> opened = m_opener->open("https://example.test/y", std::string(id));
    ASSERT_TRUE(opened) << opened.error();
    EXPECT_EQ(recorded(1), std::vector<std::string>{"https://example.test/y"});
  }
}

TEST_F(SystemOpenerTest, OpensAFolderInTheFileManager) {
  Result<void> opened = m_opener->open((s_root / "folder").string(), std::nullopt);
  ASSERT_TRUE(opened) << opened.error();
  EXPECT_EQ(recorded_paths(1), std::vector<std::string>{(s_root / "folder").string()});
}

TEST_F(SystemOpenerTest, ShowingItemsWithoutABusOpensTheirFolder) {
  Result<void> shown =
      m_opener->show_items((s_root / "folder").string(), {(s_root / "folder/item").string()});
  ASSERT_TRUE(shown) << shown.error();
  EXPECT_EQ(recorded_paths(1), std::vector<std::string>{(s_root / "folder").string()});
}

// The UI thread owns the main context but does not run it, as when it is busy or is itself
// waiting for the worker: the launch must still happen and answer instead of hanging.
TEST_F(SystemOpenerTest, OpensWhileTheUiThreadDoesNotRunItsLoop) {
  ASSERT_TRUE(g_main_context_acquire(nullptr));
  std::future<Result<void>> opened = std::async(std::launch::async, [this] {
    return m_opener->open("https://example.test/busy", std::nullopt);
  });
  // Only a guard against hanging this test program: a stuck opener never answers at all.
  bool answered = opened.wait_for(std::chrono::seconds(60)) == std::future_status::ready;
  g_main_context_release(nullptr);
  // Whatever was left for the UI thread runs now, so that a stuck worker is let go.
  while (opened.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
    g_main_context_iteration(nullptr, FALSE);
  while (g_main_context_iteration(nullptr, FALSE)) {
  }
  EXPECT_TRUE(answered) << "the opener waited for a UI thread that never ran its loop";
  Result<void> result = opened.get();
  ASSERT_TRUE(result) << result.error();
  EXPECT_EQ(recorded(1), std::vector<std::string>{"https://example.test/busy"});
}

TEST_F(SystemOpenerTest, ReportsTheSystemMessageWithItsCode) {
  Result<void> opened = m_opener->open("no-such-scheme-handler:x", std::nullopt);
  ASSERT_FALSE(opened);
  EXPECT_TRUE(opened.error().ends_with(")")) << opened.error();
  EXPECT_NE(opened.error().find(" (os error "), std::string::npos) << opened.error();

  Result<void> with = m_opener->open("https://example.test", "no-such-app");
  ASSERT_FALSE(with);
  EXPECT_NE(with.error().find("no-such-app"), std::string::npos);
}

}  // namespace
}  // namespace shell::opener
