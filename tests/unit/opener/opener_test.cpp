/*
 * Tests the opener plugin from make_opener_plugin, with a RecordingOpener in place of the desktop
 * opener, and tests admits_url. OpenerTest::call builds an Invocation on a resolved permission set
 * and waits on a promise for the answer. That set holds the "opener" plugin scope plus scopes by
 * id that grants refer to, and the answer arrives from a worker task. The tests cover which URLs
 * and programs the scopes admit, deny entries winning, argument and scope errors, and system
 * failures passed through. RevealTest makes a temporary folder tree per test to check that
 * reveal_item_in_dir groups paths by parent folder.
 */
#include "opener/opener.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>

#include "base/task_pool.h"
#include "support/fake_webview.h"

namespace shell::opener {
namespace {

using nlohmann::json;
using permissions::AllowedCommand;
using permissions::ResolvedPermissionSet;
using permissions::ScopeLists;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::StartsWith;

// One recorded open request; the defaulted == lets whole lists be compared in expectations.
struct Opened {
  std::string target;
  std::optional<std::string> with;
  bool operator==(const Opened&) const = default;
};
// One recorded show_items request, with the parent folder and its items in the order given.
struct Shown {
  std::string parent;
  std::vector<std::string> items;
  bool operator==(const Shown&) const = default;
};

// Records what would be opened instead of opening it, and answers later from a worker, as
// the desktop's opener answers once the launch has run.
class RecordingOpener final : public SystemOpener {
 public:
  void open(std::string target, std::optional<std::string> with, OpenDone done) override {
    std::lock_guard lock(m_mutex);
    m_opened.push_back({std::move(target), std::move(with)});
    answer_later(std::move(done));
  }
  void show_items(std::string parent, std::vector<std::string> items, OpenDone done) override {
    std::lock_guard lock(m_mutex);
    m_shown.push_back({std::move(parent), std::move(items)});
    answer_later(std::move(done));
  }
  void fail_with(std::string text) {
    std::lock_guard lock(m_mutex);
    m_failure = std::move(text);
  }
  std::vector<Opened> opened() const {
    std::lock_guard lock(m_mutex);
    return m_opened;
  }
  std::vector<Shown> shown() const {
    std::lock_guard lock(m_mutex);
    return m_shown;
  }

 private:
  void answer_later(OpenDone done) {
    // The failure text is copied now, so fail_with after a call leaves a pending answer unchanged.
    // The callback runs on a worker, not the caller's thread, which is why call waits on a future.
    spawn_task([done = std::move(done), failure = m_failure] {
      // An empty failure text means success.
      done(failure.empty() ? Result<void>() : Result<void>(Error{failure}));
    });
  }

  // Mutable so the const accessors can lock it.
  mutable std::mutex m_mutex;
  std::vector<Opened> m_opened;
  std::vector<Shown> m_shown;
  std::string m_failure;
};

ScopeLists default_url_scope() {
  // The first list allows these four URL patterns; the second, the deny list, is empty.
  return {
      {{{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}},
      {}};
}

// Builds a set with empty command maps, the given scopes by id, and the given scope under the
// plugin name "opener".
std::unique_ptr<ResolvedPermissionSet> make_set(ScopeLists opener_scope,
                                                std::map<std::uint64_t, ScopeLists> by_id = {}) {
  return std::make_unique<ResolvedPermissionSet>(
      ResolvedPermissionSet::CommandMap{}, ResolvedPermissionSet::CommandMap{}, std::move(by_id),
      std::map<std::string, ScopeLists, std::less<>>{{"opener", std::move(opener_scope)}}, false);
}

// The outcome of one call as the page would see it: the resolved value, or the error value.
struct Outcome {
  bool ok = false;
  json value;
};

class OpenerTest : public ::testing::Test {
 protected:
  // Sends one command to the plugin and waits for its answer.
  Outcome call(std::string command, Payload payload, std::vector<AllowedCommand> grants = {}) {
    auto answer = std::make_shared<std::promise<CommandResult>>();
    std::future<CommandResult> result = answer->get_future();
    auto responder = std::make_shared<CommandResponder>(
        [answer](CommandResult outcome) { answer->set_value(std::move(outcome)); });
    // The records stay here until the answer has come, as the resolved set's would.
    permissions::GrantRefs grant_refs;
    // The pointers refer into grants, a parameter that lives until call returns, which is after
    // the answer has arrived.
    for (const AllowedCommand& grant : grants)
      grant_refs.push_back(&grant);
    Invocation invocation{m_webview, std::move(command), std::move(payload),
                          {},        responder,          std::move(grant_refs),
                          *m_set};
    // True means the plugin took the command and will answer through the responder.
    EXPECT_TRUE(m_plugin->handle_command(invocation));
    // A guard against a lost answer, far beyond any real call.
    if (result.wait_for(std::chrono::seconds(60)) != std::future_status::ready) {
      ADD_FAILURE() << "no answer";
      return {};
    }
    CommandResult outcome = result.get();
    // Both reply kinds carry JSON text, so they are parsed back and tests compare values, not
    // text.
    if (auto* reply = std::get_if<JsonReply>(&outcome))
      return {true, json::parse(reply->text)};
    if (auto* error = std::get_if<ErrorReply>(&outcome))
      return {false, json::parse(error->json)};
    // The plugin is expected to answer with JSON only, so a bytes reply fails the test.
    ADD_FAILURE() << "bytes reply";
    return {};
  }

  std::shared_ptr<RecordingOpener> m_system = std::make_shared<RecordingOpener>();
  // m_system is declared first, so the plugin is built around the recording opener. Tests may
  // replace m_set before calling.
  std::unique_ptr<Plugin> m_plugin = make_opener_plugin(m_system);
  std::unique_ptr<ResolvedPermissionSet> m_set = make_set(default_url_scope());
  testing::FakeWebview m_webview;
};

TEST_F(OpenerTest, OpenUrlAdmitsExactlyTheDefaultSchemesAndOpensNothingElse) {
  struct Case {
    json payload;
    const char* refusal;  // null when admitted
  };
  const Case cases[] = {
      {{{"url", "https://example.test/a?b#c"}}, nullptr},
      {{{"url", "http://example.test"}}, nullptr},
      {{{"url", "mailto:"}}, nullptr},
      {{{"url", "tel:"}}, nullptr},
      {{{"url", "tel:+123"}, {"with", nullptr}}, nullptr},
      {{{"url", "https:\\\\example.test"}}, nullptr},
      {{{"url", "HTTPS://example.test"}}, "Not allowed to open url HTTPS://example.test"},
      {{{"url", "ftp://example.test/f"}}, "Not allowed to open url ftp://example.test/f"},
      {{{"url", "file:///etc/passwd"}}, "Not allowed to open url file:///etc/passwd"},
      {{{"url", "javascript:alert(1)"}}, "Not allowed to open url javascript:alert(1)"},
      {{{"url", "example.test"}}, "Not allowed to open url example.test"},
      {{{"url", ""}}, "Not allowed to open url "},
      {{{"url", "https://example.test"}, {"with", "inAppBrowser"}},
       "Not allowed to open url https://example.test with inAppBrowser"},
      {{{"url", "https://example.test"}, {"with", "firefox"}},
       "Not allowed to open url https://example.test with firefox"},
  };
  std::vector<Opened> expected;
  for (const auto& c : cases) {
    Outcome outcome = call("open_url", c.payload);
    if (c.refusal) {
      EXPECT_FALSE(outcome.ok) << c.payload;
      EXPECT_EQ(outcome.value, c.refusal) << c.payload;
    } else {
      EXPECT_TRUE(outcome.ok) << c.payload << ": " << outcome.value;
      EXPECT_EQ(outcome.value, nullptr);
      // Admitted cases only, in call order; the final check then proves every refused URL opened
      // nothing.
      expected.push_back({c.payload["url"], std::nullopt});
    }
  }
  EXPECT_EQ(m_system->opened(), expected);
}

TEST_F(OpenerTest, OpenUrlRefusesBadArgumentsWithTheReaderText) {
  // Only the prefix is fixed; it names the key that failed, so a bad "with" is reported even when
  // url is valid.
  const std::pair<Payload, const char*> cases[] = {
      {json{{"url", 5}}, "invalid args `url` for command `open_url`: "},
      {json{{"url", json::array({"https://example.test"})}},
       "invalid args `url` for command `open_url`: "},
      {json::object(), "invalid args `url` for command `open_url`: "},
      {Bytes{'h', 't'}, "invalid args `url` for command `open_url`: "},
      {json{{"url", "https://example.test"}, {"with", 5}},
       "invalid args `with` for command `open_url`: "},
  };
  for (const auto& [payload, prefix] : cases) {
    Outcome outcome = call("open_url", payload);
    EXPECT_FALSE(outcome.ok);
    ASSERT_TRUE(outcome.value.is_string()) << outcome.value;
    EXPECT_THAT(outcome.value.get<std::string>(), StartsWith(prefix));
  }
  EXPECT_THAT(m_system->opened(), IsEmpty());
}

TEST_F(OpenerTest, OpenUrlPassesTheSystemFailureOn) {
  // The system opener's failure text becomes the page's error value unchanged.
  m_system->fail_with("No application is registered as handling this file");
  Outcome outcome = call("open_url", json{{"url", "https://example.test"}});
  EXPECT_FALSE(outcome.ok);
  EXPECT_EQ(outcome.value, "No application is registered as handling this file");
}

TEST_F(OpenerTest, InAppBrowserIsDroppedOnlyAfterAdmission) {
  // A scope that admits every program lets "inAppBrowser" through; it then means the default.
  m_set = make_set({{{{"url", "https://*"}, {"app", true}}}, {}});
  EXPECT_TRUE(call("open_url", json{{"url", "https://a.test"}, {"with", "inAppBrowser"}}).ok);
  EXPECT_TRUE(call("open_url", json{{"url", "https://b.test"}, {"with", "firefox"}}).ok);
  // inAppBrowser was admitted and then dropped to the default program, while any other program is
  // passed on as given.
  EXPECT_THAT(m_system->opened(), ElementsAre(Opened{"https://a.test", std::nullopt},
                                              Opened{"https://b.test", "firefox"}));
}

TEST_F(OpenerTest, GrantScopesJoinThePluginScopeAndDenyWins) {
  m_set = make_set(default_url_scope(), {{7, {{}, {{{"url", "https://blocked.test/*"}}}}}});
  AllowedCommand grant;
  grant.window_patterns = {"main"};
  grant.scope_ref = 7;
  Outcome blocked = call("open_url", json{{"url", "https://blocked.test/x"}}, {grant});
  EXPECT_EQ(blocked.value, "Not allowed to open url https://blocked.test/x");
  EXPECT_TRUE(call("open_url", json{{"url", "https://other.test/x"}}, {grant}).ok);
  EXPECT_THAT(m_system->opened(), ElementsAre(Opened{"https://other.test/x", std::nullopt}));
}

TEST(AdmitsUrl, FollowsTheGrantAndScopeOfOpenUrl) {
  AllowedCommand grant;
  grant.window_patterns = {"main"};
  grant.scope_ref = 7;
  // open_url is granted to windows matching "main", and the grant brings scope 7's deny entry with
  // it.
  ResolvedPermissionSet set(ResolvedPermissionSet::CommandMap{{"plugin:opener|open_url", {grant}}},
                            ResolvedPermissionSet::CommandMap{},
                            {{7, {{}, {{{"url", "mailto:blocked@*"}}}}}},
                            {{"opener", default_url_scope()}}, false);
  struct Case {
    const char* window;
    const char* url;
    bool admitted;
  } cases[] = {
      {"main", "mailto:someone@example.test?subject=Hi", true},
      {"main", "tel:+49301234567", true},
      {"main", "https://example.test/", true},
      {"main", "MAILTO:someone@example.test", false},
      {"main", "sms:+49301234567", false},
      {"main", "ftp://example.test/", false},
      {"main", "file:///etc/passwd", false},
      {"main", "mailto:blocked@example.test", false},   // the grant's deny entry wins
      {"other", "mailto:someone@example.test", false},  // no grant for this window
  };
  for (const auto& c : cases)
    EXPECT_EQ(admits_url(set, c.window, "main", c.url), c.admitted) << c.window << " " << c.url;

  // Without a grant of open_url the scope alone admits nothing.
  EXPECT_FALSE(admits_url(*make_set(default_url_scope()), "main", "main", "https://example.test/"));
}

TEST_F(OpenerTest, AScopeThatDoesNotConvertRefusesTheCall) {
  // The second allow entry has no url, so the scope cannot be converted and the whole call is
  // refused, although the first entry matches.
  m_set = make_set({{{{"url", "https://*"}}, {{"host", "x"}}}, {}});
  Outcome outcome = call("open_url", json{{"url", "https://example.test"}});
  EXPECT_FALSE(outcome.ok);
  EXPECT_THAT(outcome.value.get<std::string>(), StartsWith("error deserializing scope: "));
  EXPECT_THAT(m_system->opened(), IsEmpty());
}

TEST_F(OpenerTest, LeavesCommandsItDoesNotHaveToTheBridge) {
  // A different command, a case variant, an empty name and a suffixed name must all be declined
  // and left unanswered, so the bridge can answer them.
  for (const char* command : {"open_path", "Open_url", "", "open_url|x"}) {
    auto responder = std::make_shared<CommandResponder>([](CommandResult) {});
    Invocation invocation{m_webview, command, json{{"path", "/"}}, {}, responder, {}, *m_set};
    EXPECT_FALSE(m_plugin->handle_command(invocation)) << command;
    EXPECT_FALSE(responder->answered()) << command;
  }
}

class RevealTest : public OpenerTest {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X characters in place, which is why the pattern is an owned, writable
    // string.
    std::string pattern = (std::filesystem::temp_directory_path() / "opener-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    // canonical resolves any links in the temporary path, so at() builds the same real paths the
    // plugin records.
    m_root = std::filesystem::canonical(pattern);
    for (const char* file : {"a/one", "a/two", "b/three"}) {
      std::filesystem::create_directories((m_root / file).parent_path());
      std::ofstream(m_root / file) << "x";
    }
  }
  // remove_all runs after failed tests too, so no folder is left behind.
  void TearDown() override { std::filesystem::remove_all(m_root); }
  std::string at(const char* relative) const { return (m_root / relative).string(); }

  std::filesystem::path m_root;
};

TEST_F(RevealTest, ShowsOneFolderPerParentWithItsItems) {
  // Two items with the same parent make one show_items call listing both in the given order.
  EXPECT_EQ(call("reveal_item_in_dir", json{{"paths", {at("a/one"), at("a/two")}}}).value, nullptr);
  EXPECT_THAT(m_system->shown(), ElementsAre(Shown{at("a"), {at("a/one"), at("a/two")}}));

  // Items in different folders make one call per parent, here a before b, following the input.
  EXPECT_TRUE(call("reveal_item_in_dir", json{{"paths", {at("a/one"), at("b/three")}}}).ok);
  EXPECT_THAT(m_system->shown(),
              ElementsAre(Shown{at("a"), {at("a/one"), at("a/two")}}, Shown{at("a"), {at("a/one")}},
                          Shown{at("b"), {at("b/three")}}));
}

TEST_F(RevealTest, MakesRelativePathsAbsoluteAgainstTheCurrentFolder) {
  std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(m_root / "b");
  // "three" and "./../a//one" resolve against folder b, the second normalising to a/one; "." is b
  // itself, so its parent is the root.
  Outcome outcome = call("reveal_item_in_dir", json{{"paths", {"three", "./../a//one", "."}}});
  // The current folder is restored before any check, so a failed expectation cannot leave it
  // changed for later tests.
  std::filesystem::current_path(previous);
  EXPECT_TRUE(outcome.ok) << outcome.value;
  EXPECT_THAT(m_system->shown(),
              ElementsAre(Shown{at("b"), {at("b/three")}}, Shown{at("a"), {at("a/one")}},
                          Shown{m_root.string(), {at("b")}}));
}

TEST_F(RevealTest, AnEmptyListShowsNothing) {
  Outcome outcome = call("reveal_item_in_dir", json{{"paths", json::array()}});
  EXPECT_TRUE(outcome.ok);
  EXPECT_EQ(outcome.value, nullptr);
  EXPECT_THAT(m_system->shown(), IsEmpty());
}

TEST_F(RevealTest, RefusesTheWholeListForOneBadPath) {
  // Each list pairs a good path with one bad one, and the call must fail with that path's message.
  // Both "/" and "/.." report "/" as having no parent.
  const std::pair<json, std::string> cases[] = {
      {{at("a/one"), at("a/missing")}, "path doesn't exist"},
      {{at("a/one"), ""}, "cannot make an empty path absolute"},
      {{at("a/one"), std::string("a\0b", 3)}, "strings passed to WinAPI cannot contain NULs"},
      {{at("a/one"), "/"}, "Path doesn't have a parent: /"},
      {{at("a/one"), "/.."}, "Path doesn't have a parent: /"},
      // Every path is checked before any parent is looked at.
      {{"/", at("missing")}, "path doesn't exist"},
  };
  for (const auto& [paths, refusal] : cases) {
    Outcome outcome = call("reveal_item_in_dir", json{{"paths", paths}});
    EXPECT_FALSE(outcome.ok) << paths;
    EXPECT_EQ(outcome.value, refusal) << paths;
  }
  // Not one case showed any folder, even for its good first path.
  EXPECT_THAT(m_system->shown(), IsEmpty());
}

TEST_F(RevealTest, RefusesBadArgumentsAndPassesSystemFailuresOn) {
  // A single string, a list holding a number, and null are all rejected by the argument reader for
  // paths.
  for (const json& paths : {json(at("a/one")), json::array({5}), json(nullptr)}) {
    Outcome outcome = call("reveal_item_in_dir", json{{"paths", paths}});
    EXPECT_THAT(outcome.value.get<std::string>(),
                StartsWith("invalid args `paths` for command `reveal_item_in_dir`: "));
  }
  EXPECT_THAT(m_system->shown(), IsEmpty());

  // The first failure ends the call: the second folder is never asked for.
  m_system->fail_with("The file manager could not be started");
  EXPECT_EQ(call("reveal_item_in_dir", json{{"paths", {at("a/one"), at("b/three")}}}).value,
            "The file manager could not be started");
  // Only the first parent was asked for before the failure ended the call.
  EXPECT_THAT(m_system->shown(), ElementsAre(Shown{at("a"), {at("a/one")}}));
}

}  // namespace
}  // namespace shell::opener
