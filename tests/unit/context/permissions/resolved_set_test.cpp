/*
 * Checks ResolvedPermissionSet in two ways. The shipped data from make_permission_data must grant
 * exactly the commands listed here, each with one local record for window "main", with no denials
 * and with only the opener holding plugin scopes. A hand-made set, built through the constructor,
 * exercises the lookup rules the shipped data leaves unused: remote origins, webview patterns,
 * several records per key and denials. scopes_for_plugin is checked through the counting entry
 * types, whose static counters show whether a call converted or served its cache. label_matches is
 * checked against a table of glob cases.
 */
#include "context/permissions/resolved_set.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "context/permissions/permission_data.h"
#include "unit/context/permissions/scope_entries.h"

namespace shell::permissions {
namespace {

using testing::RawEntry;
using testing::UrlEntry;

// The commands that local pages of the window "main" may call, per plugin, written out here
// rather than read from the manifests so that a wrong manifest or a wrong expansion both show.
const std::vector<std::pair<std::string, std::vector<std::string>>> kGranted = {
    {"app",
     {"bundle_type", "identifier", "name", "register_listener", "remove_listener", "shell_version",
      "supports_multiple_windows", "version"}},
    {"event", {"emit", "emit_to", "listen", "unlisten"}},
    {"image", {"from_bytes", "from_path", "new", "rgba", "size"}},
    {"menu",
     {"append",
      "create_default",
      "get",
      "insert",
      "is_checked",
      "is_enabled",
      "items",
      "new",
      "popup",
      "prepend",
      "remove",
      "remove_at",
      "set_accelerator",
      "set_as_app_menu",
      "set_as_help_menu_for_nsapp",
      "set_as_window_menu",
      "set_as_windows_menu_for_nsapp",
      "set_checked",
      "set_enabled",
      "set_icon",
      "set_text",
      "text"}},
    {"opener", {"open_url", "reveal_item_in_dir"}},
    {"path",
     {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve",
      "resolve_directory"}},
    {"resources", {"close"}},
    {"tray",
     {"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
      "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click", "set_temp_dir_path",
      "set_title", "set_tooltip", "set_visible"}},
    {"webview",
     {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"}},
    {"window",
     {"activity_name",      "available_monitors", "current_monitor", "cursor_position",
      "get_all_windows",    "inner_position",     "inner_size",      "internal_toggle_maximize",
      "is_always_on_top",   "is_closable",        "is_decorated",    "is_enabled",
      "is_focused",         "is_fullscreen",      "is_maximizable",  "is_maximized",
      "is_minimizable",     "is_minimized",       "is_resizable",    "is_visible",
      "monitor_from_point", "outer_position",     "outer_size",      "primary_monitor",
      "scale_factor",       "scene_identifier",   "theme",           "title"}},
};

// Builds keys in the "plugin:<name>|<command>" form the set uses. The std::set drops duplicates,
// so the count check below also catches a command listed twice.
std::set<std::string> granted_keys() {
  std::set<std::string> keys;
  for (const auto& [plugin, commands] : kGranted)
    for (const auto& command : commands)
      keys.insert("plugin:" + plugin + "|" + command);
  return keys;
}

// Each test gets fresh data. data is declared before set so that it is built first; set is only a
// reference into data->resolved.
class ShellPermissions : public ::testing::Test {
 protected:
  std::shared_ptr<PermissionData> data = make_permission_data();
  const ResolvedPermissionSet& set = data->resolved;

  // Only asks whether any record grants. The webview label is fixed to "main", which the shipped
  // records ignore because they hold no webview patterns.
  bool granted(std::string_view key, std::string_view window = "main",
               const PageOrigin& origin = PageOrigin::local()) {
    return set.lookup_grants(key, window, "main", origin).has_value();
  }
};

TEST_F(ShellPermissions, AllowsExactlyTheNinetyFourCommandsWithOneLocalRecordForMain) {
  const std::set<std::string> expected = granted_keys();
  // Ten plugins with 8+4+5+22+2+8+1+12+4+28 commands give 94.
  ASSERT_EQ(expected.size(), 94u);

  std::set<std::string> actual;
  for (const auto& [key, records] : set.allowed())
    actual.insert(key);
  // Comparing whole sets catches both a missing command and an extra one.
  EXPECT_EQ(actual, expected);

  for (const auto& key : expected) {
    SCOPED_TRACE(key);
    auto grants = set.lookup_grants(key, "main", "main", PageOrigin::local());
    ASSERT_TRUE(grants.has_value());
    ASSERT_EQ(grants->size(), 1u);
    // Every shipped grant must be a single local record for exactly "main", with no webview
    // patterns and no scope id, so nothing wider hides behind a passing lookup.
    const AllowedCommand& record = *grants->front();
    EXPECT_EQ(record.origin_kind, OriginKind::Local);
    EXPECT_EQ(record.window_patterns, std::vector<std::string>{"main"});
    EXPECT_TRUE(record.webview_patterns.empty());
    EXPECT_FALSE(record.scope_ref.has_value());
  }
}

TEST_F(ShellPermissions, HoldsNoDenialsNoCommandScopesAndLeavesAppCommandsOutside) {
  EXPECT_TRUE(set.denied().empty());
  EXPECT_FALSE(set.covers_app_commands());
  // Neither id 0 nor id 1 resolves, because no shipped grant refers to a scope.
  EXPECT_FALSE(set.scope_by_id(0).has_value());
  EXPECT_FALSE(set.scope_by_id(1).has_value());
  EXPECT_FALSE(granted("greet"));
  ASSERT_EQ(set.scopes_by_plugin().size(), 1u);
  EXPECT_TRUE(set.scopes_by_plugin().contains("opener"));
}

TEST_F(ShellPermissions, RefusesKeysThatAreNotExactlyGranted) {
  const char* refused[] = {
      "plugin:opener|open_path",         // defined by the opener but in no granted set
      "plugin:window|start_dragging",    // outside the window default set
      "plugin:app|app_hide",             // outside the app default set
      "plugin:window|Inner_size",        // letter case of the command
      "PLUGIN:window|inner_size",        // letter case of the prefix
      "plugin:core:window|inner_size",   // the manifest key instead of the plugin name
      "plugin:window|inner_size ",       // trailing blank
      "plugin:window|inner_size|extra",  // text after a second "|" stays in the key
      "plugin:window|",
      "plugin:window",
      "",
  };
  // granted uses window "main" and a local page, so each refusal comes from the key alone. Keys
  // are matched as whole strings, with no trimming and no case folding.
  for (const char* key : refused)
    EXPECT_FALSE(granted(key)) << '"' << key << '"';
}

TEST_F(ShellPermissions, GrantsOnlyToTheWindowLabelledExactlyMain) {
  // Window patterns are compared in full and case-sensitively, so near misses, blanks, an empty
  // label and a longer path all fail while "main" passes.
  const char* labels[] = {"Main", "MAIN", "main2", "main ", " main", "mai", "", "main/x"};
  for (const char* label : labels)
    EXPECT_FALSE(granted("plugin:window|inner_size", label)) << '"' << label << '"';
  EXPECT_TRUE(granted("plugin:window|inner_size", "main"));
}

TEST_F(ShellPermissions, GrantsNothingToRemotePagesAndIgnoresTheWebviewLabel) {
  // Remote origins get nothing, whatever the URL, even those that look like the shell's own local
  // pages, since every shipped record is local.
  for (const char* url : {"https://example.com/", "http://shell.localhost/", "shell://localhost/"})
    EXPECT_FALSE(granted("plugin:opener|open_url", "main", PageOrigin::remote(url))) << url;
  // With a local page in window "main", an empty or different webview label still grants.
  EXPECT_TRUE(set.lookup_grants("plugin:opener|open_url", "main", "", PageOrigin::local()));
  EXPECT_TRUE(set.lookup_grants("plugin:opener|open_url", "main", "other", PageOrigin::local()));
}

// Only a leading "core:" is removed. "core" without a colon and "score:x" stay as they are.
TEST(CommandKey, DropsTheCorePrefixOfThePluginOnly) {
  EXPECT_EQ(command_key("core:window", "inner_size"), "plugin:window|inner_size");
  EXPECT_EQ(command_key("opener", "open_url"), "plugin:opener|open_url");
  EXPECT_EQ(command_key("core", "x"), "plugin:core|x");
  EXPECT_EQ(command_key("score:x", "y"), "plugin:score:x|y");
}

// --- The lookup rules, on a hand-made set that uses what the shipped one does not ---

AllowedCommand record(OriginKind kind, std::string remote, std::vector<std::string> windows,
                      std::vector<std::string> webviews) {
  // The records built here never carry a scope id.
  return {kind, std::move(remote), std::move(windows), std::move(webviews), std::nullopt};
}

// The constructor takes, in order: allowed map, denied map, scopes by id, scopes by plugin (none
// here) and the covers_app_commands flag (true here).
ResolvedPermissionSet make_rich_set() {
  ResolvedPermissionSet::CommandMap allowed;
  allowed["plugin:a|local"] = {record(OriginKind::Local, "", {"main"}, {})};
  // Window "*" matches any window, so the cases for this key turn on the URL pattern alone.
  allowed["plugin:a|remote"] = {record(OriginKind::Remote, "https://*.example.com/*", {"*"}, {})};
  // Window pattern "none" and webview pattern "view-*" each grant on their own, as the cases show.
  allowed["plugin:a|by_webview"] = {record(OriginKind::Local, "", {"none"}, {"view-*"})};
  // Window "main" matches the first two records, "other" only the third, and "x" none.
  allowed["plugin:a|two"] = {record(OriginKind::Local, "", {"main"}, {}),
                             record(OriginKind::Local, "", {"m*"}, {}),
                             record(OriginKind::Local, "", {"other"}, {})};
  // Allowed for every window but denied for windows matching "secret-*", and the denial wins.
  allowed["plugin:a|denied"] = {record(OriginKind::Local, "", {"*"}, {})};
  ResolvedPermissionSet::CommandMap denied;
  denied["plugin:a|denied"] = {record(OriginKind::Local, "", {"secret-*"}, {})};
  std::map<std::uint64_t, ScopeLists> by_id;
  by_id[7] = ScopeLists{{nlohmann::json{{"url", "x"}}}, {}};
  return ResolvedPermissionSet(std::move(allowed), std::move(denied), std::move(by_id), {}, true);
}

TEST(LookupGrants, AppliesOriginLabelAndDenyRules) {
  const ResolvedPermissionSet set = make_rich_set();
  const auto local = PageOrigin::local();
  struct Case {
    const char* key;
    const char* window;
    const char* webview;
    PageOrigin origin;
    std::size_t records;  // 0: nothing granted
  };
  const Case cases[] = {
      {"plugin:a|local", "main", "", local, 1},
      {"plugin:a|local", "main", "", PageOrigin::remote("https://a.example.com/"), 0},
      {"plugin:a|remote", "any", "", PageOrigin::remote("https://a.example.com/x/y"), 1},
      {"plugin:a|remote", "any", "", PageOrigin::remote("http://a.example.com/x"), 0},
      {"plugin:a|remote", "any", "", local, 0},
      {"plugin:a|by_webview", "main", "view-1", local, 1},
      {"plugin:a|by_webview", "main", "View-1", local, 0},
      {"plugin:a|by_webview", "none", "", local, 1},
      {"plugin:a|two", "main", "", local, 2},
      {"plugin:a|two", "other", "", local, 1},
      {"plugin:a|two", "x", "", local, 0},
      {"plugin:a|denied", "main", "", local, 1},
      {"plugin:a|denied", "secret-1", "", local, 0},
      {"plugin:a|missing", "main", "", local, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.key) + " window=" + c.window + " webview=" + c.webview);
    auto grants = set.lookup_grants(c.key, c.window, c.webview, c.origin);
    // A lookup that grants nothing returns no value, never an empty list of records.
    if (c.records == 0) {
      EXPECT_FALSE(grants.has_value());
    } else {
      ASSERT_TRUE(grants.has_value());
      EXPECT_EQ(grants->size(), c.records);
    }
  }
  EXPECT_TRUE(set.covers_app_commands());
  ASSERT_TRUE(set.scope_by_id(7).has_value());
  EXPECT_EQ(set.scope_by_id(7)->allow.front()["url"], "x");
}

TEST(LookupGrants, ReturnsRecordsInStoredOrder) {
  const ResolvedPermissionSet set = make_rich_set();
  // Window "main" skips the third record, and the two that match keep their stored order.
  auto grants = set.lookup_grants("plugin:a|two", "main", "", PageOrigin::local());
  ASSERT_TRUE(grants && grants->size() == 2);
  EXPECT_EQ((*grants)[0]->window_patterns.front(), "main");
  EXPECT_EQ((*grants)[1]->window_patterns.front(), "m*");
}

// --- Plugin scopes ---

TEST_F(ShellPermissions, ConvertsTheOpenerScopeOnceAndServesTheCacheAfterwards) {
  // The counters are static and shared by every test, so they are reset before counting.
  UrlEntry::conversions = 0;
  UrlEntry::failures_left = 0;
  Result<TypedScopes<UrlEntry>> first = set.scopes_for_plugin<UrlEntry>("opener");
  ASSERT_TRUE(first) << first.error();
  std::vector<std::string> urls;
  for (const auto& entry : *first->allow)
    urls.push_back(entry.url);
  EXPECT_EQ(urls, (std::vector<std::string>{"mailto:*", "tel:*", "http://*", "https://*"}));
  EXPECT_TRUE(first->deny->empty());
  // Four conversions, one per allow entry; the empty deny list converts nothing.
  EXPECT_EQ(UrlEntry::conversions, 4);

  Result<TypedScopes<UrlEntry>> second = set.scopes_for_plugin<UrlEntry>("opener");
  ASSERT_TRUE(second);
  EXPECT_EQ(UrlEntry::conversions, 4);
  // The cache hands out the same lists by pointer, so a second call neither converts nor copies.
  EXPECT_EQ(second->allow.get(), first->allow.get());
  EXPECT_EQ(second->deny.get(), first->deny.get());

  // Another entry type converts for itself.
  Result<TypedScopes<RawEntry>> raw = set.scopes_for_plugin<RawEntry>("opener");
  ASSERT_TRUE(raw);
  ASSERT_EQ(raw->allow->size(), 4u);
  // RawEntry keeps each whole JSON entry, which shows the opener's allow list holds objects with a
  // "url" text.
  EXPECT_EQ(raw->allow->at(0).value, (nlohmann::json{{"url", "mailto:*"}}));
}

TEST_F(ShellPermissions, GivesAPluginWithoutScopeTwoEmptyListsEvenAfterTheOpenerIsCached) {
  ASSERT_TRUE(set.scopes_for_plugin<UrlEntry>("opener"));
  // A trailing blank or a changed letter case makes a different name. An unknown or empty name
  // also succeeds, with two empty lists, even once the opener is cached.
  for (const char* plugin : {"window", "Opener", "", "opener "}) {
    Result<TypedScopes<UrlEntry>> scopes = set.scopes_for_plugin<UrlEntry>(plugin);
    ASSERT_TRUE(scopes) << plugin;
    EXPECT_TRUE(scopes->allow->empty()) << plugin;
    EXPECT_TRUE(scopes->deny->empty()) << plugin;
  }
}

TEST(PluginScopes, AFailedConversionCachesNothingAndTheNextCallTriesAgain) {
  std::map<std::string, ScopeLists, std::less<>> scopes;
  scopes["p"] = ScopeLists{{nlohmann::json{{"url", "a"}}}, {nlohmann::json{{"url", "b"}}}};
  scopes["bad"] = ScopeLists{{nlohmann::json{{"url", "a"}}, nlohmann::json(5)}, {}};
  // Only plugin scopes are given; in "bad", a number follows a good entry.
  const ResolvedPermissionSet set({}, {}, {}, std::move(scopes), false);

  UrlEntry::conversions = 0;
  // Makes the very first conversion fail.
  UrlEntry::failures_left = 1;
  Result<TypedScopes<UrlEntry>> failed = set.scopes_for_plugin<UrlEntry>("p");
  ASSERT_FALSE(failed);
  // The converter's text comes back behind the "error deserializing scope: " prefix.
  EXPECT_EQ(failed.error(), "error deserializing scope: the converter is told to fail");
  EXPECT_EQ(UrlEntry::conversions, 1);  // stops at the first failure

  // The failure left nothing cached, so this call converts again: one allow entry and one deny
  // entry take the count from 1 to 3.
  Result<TypedScopes<UrlEntry>> retried = set.scopes_for_plugin<UrlEntry>("p");
  ASSERT_TRUE(retried) << retried.error();
  EXPECT_EQ(retried->allow->at(0).url, "a");
  EXPECT_EQ(retried->deny->at(0).url, "b");
  EXPECT_EQ(UrlEntry::conversions, 3);

  // A bad entry fails every time with the converter's own text.
  for (int attempt = 0; attempt < 2; ++attempt) {
    Result<TypedScopes<UrlEntry>> bad = set.scopes_for_plugin<UrlEntry>("bad");
    ASSERT_FALSE(bad);
    EXPECT_EQ(bad.error(), "error deserializing scope: expected an object with a text \"url\"");
  }
  // Each attempt converts the good entry and then fails on 5, which is two conversions each time,
  // so two attempts take the count from 3 to 7.
  EXPECT_EQ(UrlEntry::conversions, 7);
}

// --- Label glob ---

TEST(LabelMatches, MatchesWholeLabelsCaseSensitivelyWithStarSpanningSlashes) {
  struct Case {
    const char* pattern;
    const char* label;
    bool matches;
  };
  // Only "*" is special, and it matches any run of characters, empty or holding slashes. A pattern
  // must cover the whole label, case-sensitively. "a*a*a" takes "aaaa" because a star can give
  // characters back, but "aa" is too short for the three fixed letters. "a*b*c" fails on "abcb",
  // which does not end in "c".
  const Case cases[] = {
      {"main", "main", true},
      {"main", "Main", false},
      {"main", "main2", false},
      {"main", "xmain", false},
      {"main", "", false},
      {"", "", true},
      {"", "main", false},
      {"*", "", true},
      {"*", "anything/at all", true},
      {"m*", "main", true},
      {"m*", "Main", false},
      {"*n", "main", true},
      {"m*n", "main", true},
      {"m*n", "mainx", false},
      {"a*b*c", "a/x/b/y/c", true},
      {"a*b*c", "abcb", false},
      {"https://*", "https://a/b/c", true},
      {"https://*", "http://a", false},
      {"mailto:*", "mailto:", true},
      {"**", "x", true},
      {"a*a*a", "aaaa", true},
      {"a*a*a", "aa", false},
      {"?", "x", false},  // only "*" is special
      {"?", "?", true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(label_matches(c.pattern, c.label), c.matches)
        << "pattern \"" << c.pattern << "\" label \"" << c.label << '"';
}

}  // namespace
}  // namespace shell::permissions
