// The generator's reading and expansion, on small catalogues written inline.
#include "catalogue.h"

#include <gtest/gtest.h>

#include "emit.h"
#include "expand.h"
#include "generated_file.h"

namespace shell::permissions::tool {
namespace {

using nlohmann::json;

Result<ManifestRegistry> registry_of(const std::vector<json>& documents) {
  ManifestRegistry registry;
  for (std::size_t i = 0; i < documents.size(); ++i)
    if (auto ok = add_manifest(registry, documents[i], "m" + std::to_string(i) + ".json"); !ok)
      return Error{ok.error()};
  return registry;
}

Capability capability_for(std::vector<std::string> permissions) {
  Capability capability;
  capability.windows = {"main"};
  capability.local = true;
  capability.permissions = std::move(permissions);
  return capability;
}

std::vector<std::string> keys(const ResolvedPermissionSet::CommandMap& map) {
  std::vector<std::string> result;
  for (const auto& [key, records] : map)
    result.push_back(key);
  return result;
}

// A small catalogue shaped like the real one: a gathering manifest with qualified members,
// sets that include sets, and a plugin-wide scope.
const std::vector<json> kFixture = {
    json::parse(R"({"plugin": "core", "commands": [],
                    "default": {"members": ["core:a:default", "core:b:extra"]}})"),
    json::parse(R"({"plugin": "core:a", "commands": ["do_it", "other", "skip_me"],
                    "default": {"members": ["allow-do-it", "bundle"]},
                    "sets": {"bundle": {"description": "x", "members": ["inner"]},
                             "inner": {"members": ["allow-other", "allow-do-it"]}}})"),
    json::parse(R"({"plugin": "core:b", "commands": ["new"],
                    "default": {"members": ["allow-new"]},
                    "sets": {"extra": {"members": ["allow-new", "deny-new", "web"]}},
                    "permissions": [{"identifier": "web", "scope_allow": [{"url": "x:*"}],
                                     "scope_deny": [{"url": "x:bad"}]}]})"),
};

TEST(Catalogue, DerivesBothPermissionsOfEveryCommand) {
  Result<ManifestRegistry> registry = registry_of(kFixture);
  ASSERT_TRUE(registry) << registry.error();
  const PluginManifest& a = registry->at("core:a");
  std::vector<std::string> identifiers;
  for (const auto& [identifier, permission] : a.permissions)
    identifiers.push_back(identifier);
  EXPECT_EQ(identifiers, (std::vector<std::string>{"allow-do-it", "allow-other", "allow-skip-me",
                                                   "deny-do-it", "deny-other", "deny-skip-me"}));
  EXPECT_EQ(a.permissions.at("deny-skip-me").commands_deny, std::vector<std::string>{"skip_me"});
  EXPECT_TRUE(a.permissions.at("deny-skip-me").commands_allow.empty());
  EXPECT_EQ(a.permission_sets.at("bundle").description, "x");
  EXPECT_EQ(a.default_set->description, "");
}

TEST(Expand, FollowsNestedSetsAndQualifiedMembersOncePerPermission) {
  Result<ManifestRegistry> registry = registry_of(kFixture);
  ASSERT_TRUE(registry) << registry.error();
  ASSERT_TRUE(check_sets(*registry)) << check_sets(*registry).error();
  Result<ResolvedTables> tables = expand_capability(*registry, capability_for({"core:default"}));
  ASSERT_TRUE(tables) << tables.error();

  // "allow-do-it" is reached twice (directly and through bundle -> inner) but grants once.
  EXPECT_EQ(keys(tables->allowed),
            (std::vector<std::string>{"plugin:a|do_it", "plugin:a|other", "plugin:b|new"}));
  for (const auto& [key, records] : tables->allowed) {
    ASSERT_EQ(records.size(), 1u) << key;
    EXPECT_EQ(records[0].origin_kind, OriginKind::Local);
    EXPECT_EQ(records[0].window_patterns, std::vector<std::string>{"main"});
  }
  EXPECT_EQ(keys(tables->denied), std::vector<std::string>{"plugin:b|new"});
  ASSERT_TRUE(tables->scopes_by_plugin.contains("b"));
  EXPECT_EQ(tables->scopes_by_plugin.at("b").allow, (std::vector<json>{json{{"url", "x:*"}}}));
  EXPECT_EQ(tables->scopes_by_plugin.at("b").deny, (std::vector<json>{json{{"url", "x:bad"}}}));
  EXPECT_TRUE(tables->scopes_by_id.empty());
}

TEST(Expand, GivesACommandScopeItsOwnIdAndRecordsPerOrigin) {
  std::vector<json> documents = {json::parse(R"({"plugin": "p", "commands": ["go"],
      "permissions": [{"identifier": "go-scoped", "commands_allow": ["go"],
                       "scope_allow": [{"path": "/tmp/*"}]}],
      "default": {"members": ["go-scoped"]}})")};
  Result<ManifestRegistry> registry = registry_of(documents);
  ASSERT_TRUE(registry) << registry.error();
  Capability capability = capability_for({"p:default"});
  capability.remote_urls = {"https://*.example.com/*"};
  Result<ResolvedTables> tables = expand_capability(*registry, capability);
  ASSERT_TRUE(tables) << tables.error();
  const auto& records = tables->allowed.at("plugin:p|go");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].origin_kind, OriginKind::Local);
  EXPECT_EQ(records[1].origin_kind, OriginKind::Remote);
  EXPECT_EQ(records[1].remote_pattern, "https://*.example.com/*");
  ASSERT_TRUE(records[0].scope_ref.has_value());
  EXPECT_EQ(records[0].scope_ref, records[1].scope_ref);
  EXPECT_EQ(tables->scopes_by_id.at(*records[0].scope_ref).allow,
            (std::vector<json>{json{{"path", "/tmp/*"}}}));
}

TEST(Expand, StopsWithAClearTextOnCyclesAndUnknownMembers) {
  struct Case {
    const char* name;
    const char* manifest;
    const char* capability;
    const char* error;
  };
  const Case cases[] = {
      {"a set that includes itself",
       R"({"plugin": "a", "commands": [], "default": {"members": ["default"]}})", "a:default",
       "permission set \"a:default\" includes itself: a:default -> a:default"},
      {"a cycle through another set",
       R"({"plugin": "a", "commands": ["x"], "default": {"members": ["allow-x", "loop"]},
           "sets": {"loop": {"members": ["a:default"]}}})",
       "a:default",
       "permission set \"a:default\" includes itself: a:default -> a:loop -> a:default"},
      {"an unknown local member",
       R"({"plugin": "a", "commands": ["x"], "default": {"members": ["allow-y"]}})", "a:default",
       "unknown permission \"a:allow-y\" (member of \"a:default\")"},
      {"a member of an unknown manifest",
       R"({"plugin": "a", "commands": [], "default": {"members": ["b:default"]}})", "a:default",
       "unknown permission \"b:default\" (member of \"a:default\"): no manifest \"b\""},
      {"an unknown name in the capability",
       R"({"plugin": "a", "commands": [], "default": {"members": []}})", "a:nothing",
       "unknown permission \"a:nothing\" (named by the capability)"},
      {"an unqualified name in the capability",
       R"({"plugin": "a", "commands": [], "default": {"members": []}})", "default",
       "\"default\" (named by the capability) does not name a plugin: expected "
       "plugin-key:identifier"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Result<ManifestRegistry> registry = registry_of({json::parse(c.manifest)});
    ASSERT_TRUE(registry) << registry.error();
    Result<ResolvedTables> tables = expand_capability(*registry, capability_for({c.capability}));
    ASSERT_FALSE(tables);
    EXPECT_EQ(tables.error(), c.error);
  }
}

TEST(Expand, ChecksSetsThatNoCapabilityReaches) {
  Result<ManifestRegistry> registry = registry_of({json::parse(
      R"({"plugin": "a", "commands": ["x"], "default": {"members": ["allow-x"]},
          "sets": {"unused": {"members": ["deny-z"]}}})")});
  ASSERT_TRUE(registry);
  Result<void> ok = check_sets(*registry);
  ASSERT_FALSE(ok);
  EXPECT_EQ(ok.error(), "unknown permission \"a:deny-z\" (member of \"a:unused\")");
}

TEST(Catalogue, RejectsMalformedManifestsAndCapabilities) {
  struct Case {
    const char* name;
    std::vector<const char*> documents;
    const char* error;
  };
  const Case cases[] = {
      {"a manifest defined twice",
       {R"({"plugin": "a", "commands": []})", R"({"plugin": "a", "commands": []})"},
       "m1.json: manifest \"a\" is defined twice"},
      {"a command listed twice",
       {R"({"plugin": "a", "commands": ["x", "x"]})"},
       "m0.json (a): permission \"allow-x\" is defined twice"},
      {"an explicit permission clashing with a derived one",
       {R"({"plugin": "a", "commands": ["x"], "permissions": [{"identifier": "deny-x"}]})"},
       "m0.json (a): permission \"deny-x\" is defined twice"},
      {"a command name that is not lower-case words",
       {R"({"plugin": "a", "commands": ["Go-on"]})"},
       "m0.json (a): \"Go-on\" is not a command name"},
      {"an identifier with a colon",
       {R"({"plugin": "a", "commands": [], "permissions": [{"identifier": "b:c"}]})"},
       "m0.json (a): identifier \"b:c\" contains \":\""},
      {"no command list", {R"({"plugin": "a"})"}, "m0.json (a): \"commands\" is missing"},
      {"no plugin key", {R"({"commands": []})"}, "m0.json: \"plugin\" is missing"},
      {"members that are not texts",
       {R"({"plugin": "a", "commands": [], "default": {"members": [1]}})"},
       "m0.json (a) default set: \"members\" must be a list of texts"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<json> documents;
    for (const char* text : c.documents)
      documents.push_back(json::parse(text));
    Result<ManifestRegistry> registry = registry_of(documents);
    ASSERT_FALSE(registry);
    EXPECT_EQ(registry.error(), c.error);
  }

  EXPECT_EQ(read_capability(json::parse(R"({"local": true, "permissions": []})"), "c.json").error(),
            "c.json: the capability names no window and no web view");
  EXPECT_EQ(read_capability(json::parse(R"({"windows": ["main"]})"), "c.json").error(),
            "c.json: the capability grants to no page (neither local nor remote)");
  Result<Capability> good = read_capability(
      json::parse(R"({"windows": ["main"], "local": true, "permissions": ["a:default"]})"), "c");
  ASSERT_TRUE(good) << good.error();
  EXPECT_FALSE(good->covers_app_commands);
  EXPECT_TRUE(good->webviews.empty());
}

TEST(Emit, WritesTextsAndJsonAsCppThatKeepsEveryByte) {
  using shell::tool::cpp_literal;
  EXPECT_EQ(cpp_literal("plain"), "\"plain\"");
  EXPECT_EQ(cpp_literal("a\"b\\c"), "\"a\\\"b\\\\c\"");
  EXPECT_EQ(cpp_literal("line\n1"), "\"line\\0121\"");
  EXPECT_EQ(cpp_literal("\xc3\xa9"), "\"\\303\\251\"");
  // "??=" would read as a trigraph where they still apply.
  EXPECT_EQ(cpp_literal("?"
                        "?="),
            "\"\\077\\077=\"");
}

std::size_t occurrences(std::string_view text, std::string_view part) {
  std::size_t count = 0;
  for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1))
    ++count;
  return count;
}

TEST(Emit, WritesEachScopeListOnceAsTheJsonTextOfAnArray) {
  Result<ManifestRegistry> registry = registry_of({json::parse(R"({"plugin": "s", "commands": [],
      "permissions": [{"identifier": "a-one", "scope_allow": [{"url": "x:*"}, 1, -2, null]},
                      {"identifier": "b-same", "scope_allow": [{"url": "x:*"}, 1, -2, null]},
                      {"identifier": "c-float", "scope_allow": [{"url": "x:*"}, 1.0, -2, null]}]})")});
  ASSERT_TRUE(registry) << registry.error();
  const std::string source = emit_permission_data(*registry, ResolvedTables{});
  EXPECT_EQ(occurrences(source, R"("[{\"url\":\"x:*\"},1,-2,null]",)"), 1u);
  // Equal as values, but the number's type differs: both lists stay.
  EXPECT_EQ(occurrences(source, R"("[{\"url\":\"x:*\"},1.0,-2,null]",)"), 1u);
  EXPECT_EQ(occurrences(source, ".scope_allow = 0,"), 2u);
  EXPECT_EQ(occurrences(source, ".scope_allow = 1,"), 1u);
}

}  // namespace
}  // namespace shell::permissions::tool
