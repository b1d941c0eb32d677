// Loading the permission data from tables written by hand in the generator's form.
#include "context/permissions/permission_data.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace shell::permissions {
namespace {

using nlohmann::json;

// Every span in the rows below is a start and a count into kTexts. For example, members {1, 2}
// gives "a" and "b", and platforms {5, 1} gives "linux".
constexpr std::array<std::string_view, 6> kTexts{{"allow-a", "a", "b", "main", "panel", "linux"}};
// Rows name one of these JSON texts by its index, and kNoScopeList stands for none. The second
// list mixes number kinds, an escape, null and a boolean for the typing test.
constexpr std::array<std::string_view, 3> kScopeLists{{
    R"([{"url":"x:*"}])",
    R"([1,-2,1.5,"\u00e9",null,true])",
    R"([{"type":"object"}])",
}};
// Manifest p takes its global schema from list 2, and the test expects the object that list holds,
// not the array itself. Manifest q has no schema.
constexpr std::array<ManifestRow, 2> kManifests{{
    {.key = "p", .global_scope_schema = 2},
    {.key = "q", .global_scope_schema = kNoScopeList},
}};
// The default row becomes p's default_set and stays out of permission_sets, which ends up holding
// only "extra". The row naming manifest "nowhere" adds no manifest, so the registry still has two.
constexpr std::array<SetRow, 3> kSets{{
    {.manifest = "p",
     .is_default = true,
     .identifier = "default",
     .description = "d",
     .members = {0, 1}},
    {.manifest = "p",
     .is_default = false,
     .identifier = "extra",
     .description = "",
     .members = {1, 2}},
    {.manifest = "nowhere",
     .is_default = false,
     .identifier = "lost",
     .description = "",
     .members = {0, 0}},
}};
// Between them the two rows cover both sides of every optional field. p's permission sets each
// one, and q's leaves each absent, which must load as nullopt rather than as an empty value.
constexpr std::array<PermissionRow, 2> kPermissions{{
    {.manifest = "p",
     .identifier = "allow-a",
     .commands_allow = {1, 1},
     .commands_deny = {0, 0},
     .scope_allow = 0,
     .scope_deny = kNoScopeList,
     .description = "lets a through",
     .has_platforms = true,
     .platforms = {5, 1},
     .version = 3u},
    {.manifest = "q",
     .identifier = "bare",
     .commands_allow = {0, 0},
     .commands_deny = {2, 1},
     .scope_allow = kNoScopeList,
     .scope_deny = 1,
     .description = std::nullopt,
     .has_platforms = false,
     .platforms = {0, 0},
     .version = std::nullopt},
}};
// Two allowed rows share one key and must stay two records, in row order. The denied row goes to
// the denied map instead. Window span {3, 2} gives "main" and "panel", and webview span {4, 1}
// gives "panel".
constexpr std::array<GrantRow, 3> kGrants{{
    {.key = "plugin:p|a",
     .denied = false,
     .origin_kind = OriginKind::Local,
     .remote_pattern = "",
     .window_patterns = {3, 1},
     .webview_patterns = {0, 0},
     .scope_ref = 1u},
    {.key = "plugin:p|a",
     .denied = false,
     .origin_kind = OriginKind::Remote,
     .remote_pattern = "https://*",
     .window_patterns = {3, 2},
     .webview_patterns = {4, 1},
     .scope_ref = std::nullopt},
    {.key = "plugin:p|b",
     .denied = true,
     .origin_kind = OriginKind::Local,
     .remote_pattern = "",
     .window_patterns = {3, 1},
     .webview_patterns = {0, 0},
     .scope_ref = std::nullopt},
}};
// Plugin and id scopes hold plain lists, so a kNoScopeList side here loads as an empty list, not
// as an absent one.
constexpr std::array<PluginScopeRow, 1> kPluginScopes{
    {{.plugin = "p", .allow = 0, .deny = kNoScopeList}}};
constexpr std::array<IdScopeRow, 1> kIdScopes{{{.id = 1, .allow = kNoScopeList, .deny = 1}}};

// covers_app_commands is passed through unchanged and checked in the grants test.
constexpr PermissionTables kTables{
    .texts = kTexts,
    .scope_lists = kScopeLists,
    .manifests = kManifests,
    .sets = kSets,
    .permissions = kPermissions,
    .grants = kGrants,
    .plugin_scopes = kPluginScopes,
    .id_scopes = kIdScopes,
    .covers_app_commands = true,
};

TEST(LoadPermissionData, BuildsEveryManifestWithItsSetsPermissionsAndSchema) {
  std::shared_ptr<PermissionData> data = load_permission_data(kTables);
  ASSERT_EQ(data->registry.size(), 2u);
  const PluginManifest& p = data->registry.at("p");
  ASSERT_TRUE(p.default_set.has_value());
  EXPECT_EQ(p.default_set->members, (std::vector<std::string>{"allow-a"}));
  EXPECT_EQ(p.default_set->description, "d");
  ASSERT_EQ(p.permission_sets.size(), 1u);
  EXPECT_EQ(p.permission_sets.at("extra").members, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(p.global_scope_schema, json::parse(R"({"type":"object"})"));

  const Permission& allow = p.permissions.at("allow-a");
  EXPECT_EQ(allow.commands_allow, (std::vector<std::string>{"a"}));
  EXPECT_TRUE(allow.commands_deny.empty());
  EXPECT_EQ(allow.scope_allow, (std::vector<json>{json::parse(R"({"url":"x:*"})")}));
  EXPECT_FALSE(allow.scope_deny.has_value());
  EXPECT_EQ(allow.description, "lets a through");
  EXPECT_EQ(allow.platforms, (std::vector<std::string>{"linux"}));
  EXPECT_EQ(allow.version, 3u);

  const PluginManifest& q = data->registry.at("q");
  EXPECT_FALSE(q.default_set.has_value());
  EXPECT_FALSE(q.global_scope_schema.has_value());
  const Permission& bare = q.permissions.at("bare");
  EXPECT_EQ(bare.commands_deny, (std::vector<std::string>{"b"}));
  EXPECT_FALSE(bare.scope_allow.has_value());
  EXPECT_FALSE(bare.description.has_value());
  // An absent platform list is not an empty one.
  EXPECT_FALSE(bare.platforms.has_value());
  EXPECT_FALSE(bare.version.has_value());
}

TEST(LoadPermissionData, KeepsTheTypeOfEveryScopeValue) {
  std::shared_ptr<PermissionData> data = load_permission_data(kTables);
  const std::vector<json>& values = *data->registry.at("q").permissions.at("bare").scope_deny;
  // Each value keeps the JSON kind of its text: 1 stays unsigned, -2 a signed integer and 1.5 a
  // float. The escape comes out as its UTF-8 bytes.
  ASSERT_EQ(values.size(), 6u);
  EXPECT_TRUE(values[0].is_number_unsigned());
  EXPECT_TRUE(values[1].is_number_integer() && !values[1].is_number_unsigned());
  EXPECT_TRUE(values[2].is_number_float());
  EXPECT_EQ(values[3], "\xc3\xa9");
  EXPECT_TRUE(values[4].is_null());
  EXPECT_EQ(values[5], true);
}

TEST(LoadPermissionData, SortsGrantsIntoAllowedAndDeniedAndKeepsTheScopes) {
  std::shared_ptr<PermissionData> data = load_permission_data(kTables);
  const ResolvedPermissionSet& set = data->resolved;
  EXPECT_TRUE(set.covers_app_commands());
  ASSERT_EQ(set.allowed().size(), 1u);
  // Both rows for "plugin:p|a" sit under one key, so the allowed map has one entry holding two
  // records.
  const std::vector<AllowedCommand>& records = set.allowed().at("plugin:p|a");
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].origin_kind, OriginKind::Local);
  EXPECT_EQ(records[0].window_patterns, (std::vector<std::string>{"main"}));
  EXPECT_EQ(records[0].scope_ref, 1u);
  EXPECT_EQ(records[1].origin_kind, OriginKind::Remote);
  EXPECT_EQ(records[1].remote_pattern, "https://*");
  EXPECT_EQ(records[1].window_patterns, (std::vector<std::string>{"main", "panel"}));
  EXPECT_EQ(records[1].webview_patterns, (std::vector<std::string>{"panel"}));
  EXPECT_FALSE(records[1].scope_ref.has_value());
  EXPECT_EQ(set.denied().size(), 1u);
  EXPECT_TRUE(set.denied().contains("plugin:p|b"));

  const ScopeLists& plugin = set.scopes_by_plugin().at("p");
  EXPECT_EQ(plugin.allow, (std::vector<json>{json::parse(R"({"url":"x:*"})")}));
  EXPECT_TRUE(plugin.deny.empty());
  // Id 1 has only a deny side, so its allow list is empty and its deny list holds the six values
  // of list 1.
  std::optional<ScopeLists> by_id = set.scope_by_id(1);
  ASSERT_TRUE(by_id.has_value());
  EXPECT_TRUE(by_id->allow.empty());
  EXPECT_EQ(by_id->deny.size(), 6u);
}

}  // namespace
}  // namespace shell::permissions
