/*
 * Table-driven tests of four launch helpers: turning a window's configured address into the start
 * address, locale names into language tags, picking the data folder, and reading the automation
 * switch. Each case builds a WindowConfig or plain input and compares one helper's result with the
 * expected value.
 */
#include "webview/launch.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace shell {
namespace {

TEST(LaunchTest, TheStartAddressIsTheShellsPageAFullAddressOrAPathBelowTheOrigin) {
  struct Case {
    std::string url;
    std::string address;
  };
  // A bare name, a leading slash or a nested path all land below the shell origin. index.html, the
  // empty string and a lone slash collapse to the origin root, and addresses with their own scheme
  // pass through unchanged.
  const Case cases[] = {
      {"index.html", "shell://localhost/"},
      {"courses.html", "shell://localhost/courses.html"},
      {"/courses.html", "shell://localhost/courses.html"},
      {"account/tickets/", "shell://localhost/account/tickets/"},
      {"https://example.com/app", "https://example.com/app"},
      {"shell://localhost/teachers/", "shell://localhost/teachers/"},
      {"", "shell://localhost/"},
      {"/", "shell://localhost/"},
  };
  for (const Case& c : cases) {
    WindowConfig config;
    config.url = c.url;
    EXPECT_EQ(start_address(config), c.address) << c.url;
  }
}

TEST(LaunchTest, LanguageTagsLeaveOutEncodingsModifiersAndTheNeutralLocales) {
  struct Case {
    std::vector<std::string> locale_names;
    std::vector<std::string> tags;
  };
  // Encodings after a dot and modifiers after an at sign are dropped, and the underscore becomes a
  // hyphen. A name that repeats an earlier tag is left out, so order is first-seen. C and POSIX
  // yield nothing. For example, the sr list gives sr-RS from its first name and sr from sr@latin.
  const Case cases[] = {
      {{"en_US.UTF-8", "en_US", "en.UTF-8", "en", "C.UTF-8", "C"}, {"en-US", "en"}},
      {{"de_DE@euro", "de_DE", "de@euro", "de", "C"}, {"de-DE", "de"}},
      {{"sr_RS.UTF-8@latin", "sr_RS@latin", "sr_RS", "sr@latin", "sr", "C"}, {"sr-RS", "sr"}},
      {{"fa_IR", "fa", "en_GB", "en", "POSIX"}, {"fa-IR", "fa", "en-GB", "en"}},
      {{"C"}, {}},
      {{}, {}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(language_tags(c.locale_names), c.tags) << testing::PrintToString(c.locale_names);
}

TEST(LaunchTest, TheDataFolderIsTheWindowsOwnOrTheApplicationsBelowTheUsersDataFolder) {
  struct Case {
    std::optional<std::string> data_directory;
    std::string folder;
  };
  // Without its own data_directory a window uses the application identifier joined below the
  // user's data folder. A given directory is used as it stands.
  const Case cases[] = {
      {std::nullopt, "/home/u/.local/share/com.velmor.tarnivo"},
      {"/srv/profile", "/srv/profile"},
  };
  for (const Case& c : cases) {
    WindowConfig config;
    config.data_directory = c.data_directory;
    EXPECT_EQ(user_data_folder(config, "com.velmor.tarnivo", "/home/u/.local/share"), c.folder);
  }
}

TEST(LaunchTest, OnlyTheExactValueTrueTurnsAutomationOn) {
  struct Case {
    const char* value;
    bool on;
  };
  // Case, padding, digits, other words and an unset value all leave automation off.
  const Case cases[] = {
      {"true", true},  {nullptr, false}, {"", false},    {"1", false},
      {"TRUE", false}, {"true ", false}, {"yes", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(automation_requested(c.value), c.on) << (c.value ? c.value : "(unset)");
}

}  // namespace
}  // namespace shell
