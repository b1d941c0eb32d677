#pragma once
// The compiled-in permission data as constant tables. The permission generator writes them
// when the shell is built; make_permission_data() turns them into the catalogue and the
// resolved set. Every list of texts is a range of `texts`, and every scope list is the JSON
// text of an array, named by its index in `scope_lists`.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "context/permissions/resolved_set.h"

namespace shell::permissions {

// A run of entries of PermissionTables::texts.
struct TextRange {
  std::uint32_t first;
  std::uint32_t count;
};

// An index into PermissionTables::scope_lists, or this for an absent list.
inline constexpr int kNoScopeList = -1;

struct ManifestRow {
  std::string_view key;
  int global_scope_schema;  // a scope list whose only entry is the schema
};

// Rows of one manifest follow one another, manifests in key order.
struct SetRow {
  std::string_view manifest;
  bool is_default;
  std::string_view identifier;
  std::string_view description;
  TextRange members;
};

struct PermissionRow {
  std::string_view manifest;
  std::string_view identifier;
  TextRange commands_allow;
  TextRange commands_deny;
  int scope_allow;
  int scope_deny;
  std::optional<std::string_view> description;
  bool has_platforms;
  TextRange platforms;
  std::optional<std::uint64_t> version;
};

// One record of the resolved set; the records of one key follow one another in stored order.
struct GrantRow {
  std::string_view key;
  bool denied;
  OriginKind origin_kind;
  std::string_view remote_pattern;
  TextRange window_patterns;
  TextRange webview_patterns;
  std::optional<std::uint64_t> scope_ref;
};

struct PluginScopeRow {
  std::string_view plugin;
  int allow;
  int deny;
};

struct IdScopeRow {
  std::uint64_t id;
  int allow;
  int deny;
};

struct PermissionTables {
  std::span<const std::string_view> texts;
  std::span<const std::string_view> scope_lists;
  std::span<const ManifestRow> manifests;
  std::span<const SetRow> sets;
  std::span<const PermissionRow> permissions;
  std::span<const GrantRow> grants;
  std::span<const PluginScopeRow> plugin_scopes;
  std::span<const IdScopeRow> id_scopes;
  bool covers_app_commands;
};

// The generated tables of this build.
extern const PermissionTables kPermissionTables;

}  // namespace shell::permissions
