/*
 * Checks the permission catalogue that make_permission_data builds: which manifests it holds, the
 * counts of commands, permissions and default-set members, and the rules its permissions follow.
 * Most tests share the Catalogue fixture, which holds the data through a shared pointer and
 * exposes its registry by reference. Tests depend on the iteration order of the registry and of
 * each manifest's permission map, so expected lists are written in that order.
 */
#include "context/permissions/manifest_registry.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "context/permissions/permission_data.h"

namespace shell::permissions {
namespace {

// Fixture giving each test a freshly built catalogue together with a direct reference to its
// manifest registry.
class Catalogue : public ::testing::Test {
 protected:
  // Declared before registry, so it is initialised first; registry binds into the object this
  // pointer owns.
  std::shared_ptr<PermissionData> data = make_permission_data();
  // A reference into data, valid only while data holds the catalogue.
  const ManifestRegistry& registry = data->registry;
};

// Keys come out in byte order, so "core" sorts before "core:app" as its prefix, and "opener" comes
// last.
TEST_F(Catalogue, HoldsElevenManifestsInByteOrder) {
  std::vector<std::string> keys;
  for (const auto& [key, manifest] : registry)
    keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"core", "core:app", "core:event", "core:image",
                                            "core:menu", "core:path", "core:resources", "core:tray",
                                            "core:webview", "core:window", "opener"}));
}

TEST_F(Catalogue, MatchesTheCountsOfEveryManifest) {
  struct Counts {
    const char* key;
    // Counted as the total of commands_allow entries, so deny permissions add nothing.
    std::size_t commands;
    std::size_t permissions;
    std::size_t members;
  };
  // Permissions are two per command, with one exception: opener has 3 commands and 7 permissions,
  // an allow and a deny for each command plus allow-default-urls.
  const Counts table[] = {
      {"core", 0, 0, 9},           {"core:app", 15, 30, 8},
      {"core:event", 4, 8, 4},     {"core:image", 5, 10, 5},
      {"core:menu", 22, 44, 22},   {"core:path", 8, 16, 8},
      {"core:resources", 1, 2, 1}, {"core:tray", 12, 24, 12},
      {"core:webview", 18, 36, 4}, {"core:window", 77, 154, 28},
      {"opener", 3, 7, 3},
  };
  // The totals recheck the table: 165 commands, 331 permissions (2 × 165 plus opener's extra one),
  // and 104 default members.
  std::size_t commands_total = 0, permissions_total = 0, members_total = 0;
  for (const auto& row : table) {
    SCOPED_TRACE(row.key);
    auto found = registry.find(row.key);
    ASSERT_NE(found, registry.end());
    const PluginManifest& manifest = found->second;
    std::size_t commands = 0;
    for (const auto& [identifier, permission] : manifest.permissions)
      commands += permission.commands_allow.size();
    EXPECT_EQ(commands, row.commands);
    EXPECT_EQ(manifest.permissions.size(), row.permissions);
    ASSERT_TRUE(manifest.default_set.has_value());
    EXPECT_EQ(manifest.default_set->identifier, "default");
    EXPECT_EQ(manifest.default_set->description, "");
    EXPECT_EQ(manifest.default_set->members.size(), row.members);
    // No manifest defines a named set besides its default, and none has a global scope schema.
    EXPECT_TRUE(manifest.permission_sets.empty());
    EXPECT_FALSE(manifest.global_scope_schema.has_value());
    commands_total += commands;
    permissions_total += manifest.permissions.size();
    members_total += manifest.default_set->members.size();
  }
  EXPECT_EQ(commands_total, 165u);
  EXPECT_EQ(permissions_total, 331u);
  EXPECT_EQ(members_total, 104u);
}

// Each command permission names exactly one command on its own side and none on the other. Its
// identifier can be rebuilt from that command, and its opposite twin exists in the same manifest.
TEST_F(Catalogue, EveryCommandHasItsAllowAndDenyTwinAndNothingElse) {
  for (const auto& [key, manifest] : registry) {
    for (const auto& [identifier, permission] : manifest.permissions) {
      SCOPED_TRACE(key + " " + identifier);
      EXPECT_EQ(permission.identifier, identifier);
      EXPECT_FALSE(permission.description.has_value());
      EXPECT_FALSE(permission.platforms.has_value());
      EXPECT_FALSE(permission.version.has_value());
      EXPECT_FALSE(permission.scope_deny.has_value());
      // allow-default-urls holds a scope instead of a command, so the command rules below do not
      // apply to it.
      if (key == "opener" && identifier == "allow-default-urls")
        continue;
      EXPECT_FALSE(permission.scope_allow.has_value());
      const bool allow = identifier.starts_with("allow-");
      const auto& named = allow ? permission.commands_allow : permission.commands_deny;
      const auto& other = allow ? permission.commands_deny : permission.commands_allow;
      ASSERT_EQ(named.size(), 1u);
      EXPECT_TRUE(other.empty());
      const auto kind = allow ? PermissionKind::Allow : PermissionKind::Deny;
      // Rebuilding the identifier from the command ties the naming rule to what the catalogue
      // stores.
      EXPECT_EQ(command_permission_identifier(kind, named.front()), identifier);
      const auto twin = command_permission_identifier(
          allow ? PermissionKind::Deny : PermissionKind::Allow, named.front());
      EXPECT_TRUE(manifest.permissions.contains(twin)) << twin;
    }
  }
}

// Within each manifest, every allow- identifier comes before every deny- one, and each group is in
// byte order.
TEST_F(Catalogue, IteratesAllowIdentifiersBeforeDenyIdentifiersEachInByteOrder) {
  const PluginManifest& opener = registry.at("opener");
  std::vector<std::string> identifiers;
  for (const auto& [identifier, permission] : opener.permissions)
    identifiers.push_back(identifier);
  EXPECT_EQ(identifiers,
            (std::vector<std::string>{"allow-default-urls", "allow-open-path", "allow-open-url",
                                      "allow-reveal-item-in-dir", "deny-open-path", "deny-open-url",
                                      "deny-reveal-item-in-dir"}));
  for (const auto& [key, manifest] : registry) {
    bool seen_deny = false;
    for (const auto& [identifier, permission] : manifest.permissions) {
      // Once a deny- identifier has been seen, the flag stays set, so any allow- identifier after
      // it fails.
      seen_deny = seen_deny || identifier.starts_with("deny-");
      EXPECT_FALSE(seen_deny && identifier.starts_with("allow-")) << key << " " << identifier;
    }
  }
}

// Only the command's underscores become dashes, and the prefix is allow- or deny- depending on the
// kind.
TEST(PermissionIdentifier, WritesUnderscoresAsDashesAfterThePrefix) {
  struct Case {
    PermissionKind kind;
    const char* command;
    const char* identifier;
  };
  const Case cases[] = {
      {PermissionKind::Allow, "set_icon_with_as_template", "allow-set-icon-with-as-template"},
      {PermissionKind::Deny, "set_icon_with_as_template", "deny-set-icon-with-as-template"},
      {PermissionKind::Allow, "new", "allow-new"},
      {PermissionKind::Deny, "new", "deny-new"},
      {PermissionKind::Allow, "remove_at", "allow-remove-at"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(command_permission_identifier(c.kind, c.command), c.identifier);
}

// Identifiers are unique only within one manifest: allow-new appears in three, and each grants its
// own manifest's new command.
TEST_F(Catalogue, AllowNewIsADifferentPermissionInEachOfThreeManifests) {
  std::vector<std::string> holders;
  for (const auto& [key, manifest] : registry) {
    auto found = manifest.permissions.find("allow-new");
    if (found == manifest.permissions.end())
      continue;
    holders.push_back(key);
    EXPECT_EQ(found->second.commands_allow, std::vector<std::string>{"new"});
  }
  EXPECT_EQ(holders, (std::vector<std::string>{"core:image", "core:menu", "core:tray"}));
}

// Collects every permission with an allow or deny scope, qualified by its manifest key, and
// expects to find just one.
TEST_F(Catalogue, AllowDefaultUrlsIsTheOnlyScopedPermission) {
  std::vector<std::string> scoped;
  for (const auto& [key, manifest] : registry)
    for (const auto& [identifier, permission] : manifest.permissions)
      if (permission.scope_allow || permission.scope_deny)
        scoped.push_back(key + ":" + identifier);
  ASSERT_EQ(scoped, std::vector<std::string>{"opener:allow-default-urls"});

  const Permission& urls = registry.at("opener").permissions.at("allow-default-urls");
  EXPECT_TRUE(urls.commands_allow.empty());
  EXPECT_TRUE(urls.commands_deny.empty());
  // No deny- twin exists, because this permission grants no command from which one could be
  // derived.
  EXPECT_FALSE(registry.at("opener").permissions.contains("deny-default-urls"));
  const std::vector<nlohmann::json> expected = {
      {{"url", "mailto:*"}}, {{"url", "tel:*"}}, {{"url", "http://*"}}, {{"url", "https://*"}}};
  EXPECT_EQ(*urls.scope_allow, expected);
}

// Members keep their stored order, not byte order. core lists the qualified defaults of other
// manifests, while plugin defaults use local identifiers.
TEST_F(Catalogue, DefaultSetsKeepTheirStoredOrderAndHoldNoDenyPermission) {
  EXPECT_EQ(registry.at("core").default_set->members,
            (std::vector<std::string>{
                "core:path:default", "core:event:default", "core:window:default",
                "core:webview:default", "core:app:default", "core:image:default",
                "core:resources:default", "core:menu:default", "core:tray:default"}));
  EXPECT_EQ(registry.at("opener").default_set->members,
            (std::vector<std::string>{"allow-open-url", "allow-reveal-item-in-dir",
                                      "allow-default-urls"}));
  EXPECT_EQ(
      registry.at("core:event").default_set->members,
      (std::vector<std::string>{"allow-listen", "allow-unlisten", "allow-emit", "allow-emit-to"}));
  // Across all manifests, no default set lists a deny- permission.
  for (const auto& [key, manifest] : registry)
    for (const auto& member : manifest.default_set->members)
      EXPECT_FALSE(member.starts_with("deny-")) << key << " " << member;
  // core only gathers other manifests' defaults and defines no permission of its own.
  EXPECT_TRUE(registry.at("core").permissions.empty());
}

}  // namespace
}  // namespace shell::permissions
