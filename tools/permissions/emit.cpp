#include "emit.h"

#include <algorithm>
#include <sstream>
#include <vector>

#include "generated_file.h"

namespace shell::permissions::tool {
namespace {

using shell::tool::cpp_literal;

// Collects texts into one pool so that every list in the tables is a range of it.
class TextPool {
 public:
  std::string range(const std::vector<std::string>& texts) {
    std::string result =
        "{" + std::to_string(m_texts.size()) + ", " + std::to_string(texts.size()) + "}";
    m_texts.insert(m_texts.end(), texts.begin(), texts.end());
    return result;
  }
  const std::vector<std::string>& texts() const { return m_texts; }

 private:
  std::vector<std::string> m_texts;
};

// Numbers the scope lists by their JSON text, which names each list once (comparing the values
// would merge 1 and 1.0); an absent list is kNoScopeList.
class ScopePool {
 public:
  std::string add(const std::optional<std::vector<nlohmann::json>>& values) {
    if (!values)
      return "kNoScopeList";
    std::string text = nlohmann::json(*values).dump();
    auto found = std::find(m_texts.begin(), m_texts.end(), text);
    if (found == m_texts.end())
      found = m_texts.insert(m_texts.end(), std::move(text));
    return std::to_string(found - m_texts.begin());
  }
  const std::vector<std::string>& texts() const { return m_texts; }

 private:
  std::vector<std::string> m_texts;
};

const char* boolean(bool value) {
  return value ? "true" : "false";
}

std::string optional_text(const std::optional<std::string>& text) {
  return text ? cpp_literal(*text) : "std::nullopt";
}

std::string optional_number(const std::optional<std::uint64_t>& number) {
  return number ? std::to_string(*number) + "u" : "std::nullopt";
}

// `name` as a constant array of `type` holding `rows`; an empty table is an empty array.
std::string table(std::string_view type, std::string_view name, std::size_t count,
                  const std::string& rows) {
  std::string out = "constexpr std::array<" + std::string(type) + ", " + std::to_string(count) +
                    "> " + std::string(name) + "{{\n";
  return out + rows + "}};\n\n";
}

}  // namespace

std::string emit_permission_data(const ManifestRegistry& registry, const ResolvedTables& tables) {
  TextPool pool;
  ScopePool scopes;
  std::ostringstream manifests, sets, permissions, grants, plugin_scopes, id_scopes;
  std::size_t manifest_count = 0, set_count = 0, permission_count = 0, grant_count = 0;

  for (const auto& [key, manifest] : registry) {
    ++manifest_count;
    std::string schema = "kNoScopeList";
    if (manifest.global_scope_schema)
      schema = scopes.add(std::vector{*manifest.global_scope_schema});
    manifests << "    {.key = " << cpp_literal(key) << ", .global_scope_schema = " << schema
              << "},\n";
    auto set_row = [&, &key = key](const PermissionSet& set, bool is_default) {
      ++set_count;
      sets << "    {.manifest = " << cpp_literal(key) << ", .is_default = " << boolean(is_default)
           << ", .identifier = " << cpp_literal(set.identifier)
           << ", .description = " << cpp_literal(set.description)
           << ", .members = " << pool.range(set.members) << "},\n";
    };
    if (manifest.default_set)
      set_row(*manifest.default_set, true);
    for (const auto& [identifier, set] : manifest.permission_sets)
      set_row(set, false);
    for (const auto& [identifier, permission] : manifest.permissions) {
      ++permission_count;
      permissions << "    {.manifest = " << cpp_literal(key)
                  << ", .identifier = " << cpp_literal(identifier)
                  << ", .commands_allow = " << pool.range(permission.commands_allow)
                  << ", .commands_deny = " << pool.range(permission.commands_deny)
                  << ", .scope_allow = " << scopes.add(permission.scope_allow)
                  << ", .scope_deny = " << scopes.add(permission.scope_deny)
                  << ", .description = " << optional_text(permission.description)
                  << ", .has_platforms = " << boolean(permission.platforms.has_value())
                  << ", .platforms = "
                  << pool.range(permission.platforms.value_or(std::vector<std::string>{}))
                  << ", .version = " << optional_number(permission.version) << "},\n";
    }
  }

  for (auto [map, denied] : {std::pair{&tables.allowed, false}, std::pair{&tables.denied, true}}) {
    for (const auto& [key, records] : *map) {
      for (const auto& record : records) {
        ++grant_count;
        grants << "    {.key = " << cpp_literal(key) << ", .denied = " << boolean(denied)
               << ", .origin_kind = "
               << (record.origin_kind == OriginKind::Local ? "OriginKind::Local"
                                                           : "OriginKind::Remote")
               << ", .remote_pattern = " << cpp_literal(record.remote_pattern)
               << ", .window_patterns = " << pool.range(record.window_patterns)
               << ", .webview_patterns = " << pool.range(record.webview_patterns)
               << ", .scope_ref = " << optional_number(record.scope_ref) << "},\n";
      }
    }
  }
  for (const auto& [plugin, lists] : tables.scopes_by_plugin)
    plugin_scopes << "    {.plugin = " << cpp_literal(plugin)
                  << ", .allow = " << scopes.add(lists.allow)
                  << ", .deny = " << scopes.add(lists.deny) << "},\n";
  for (const auto& [id, lists] : tables.scopes_by_id)
    id_scopes << "    {.id = " << id << "u, .allow = " << scopes.add(lists.allow)
              << ", .deny = " << scopes.add(lists.deny) << "},\n";

  std::string texts;
  for (const auto& text : pool.texts())
    texts += "    " + cpp_literal(text) + ",\n";
  std::string scope_lists;
  for (const auto& text : scopes.texts())
    scope_lists += "    " + cpp_literal(text) + ",\n";

  std::ostringstream out;
  out << "// Generated by permission_catalogue_gen from src/context/permissions/manifests/*.json "
         "and\n// src/context/permissions/capability.json. Do not edit: change those files "
         "instead.\n"
         "#include <array>\n\n#include \"context/permissions/permission_tables.h\"\n\n"
         "namespace shell::permissions {\nnamespace {\n\n"
      << table("std::string_view", "kTexts", pool.texts().size(), texts)
      << table("std::string_view", "kScopeLists", scopes.texts().size(), scope_lists)
      << table("ManifestRow", "kManifests", manifest_count, manifests.str())
      << table("SetRow", "kSets", set_count, sets.str())
      << table("PermissionRow", "kPermissions", permission_count, permissions.str())
      << table("GrantRow", "kGrants", grant_count, grants.str())
      << table("PluginScopeRow", "kPluginScopes", tables.scopes_by_plugin.size(),
               plugin_scopes.str())
      << table("IdScopeRow", "kIdScopes", tables.scopes_by_id.size(), id_scopes.str())
      << "}  // namespace\n\n"
         "constinit const PermissionTables kPermissionTables{\n"
         "    .texts = kTexts,\n    .scope_lists = kScopeLists,\n    .manifests = kManifests,\n"
         "    .sets = kSets,\n    .permissions = kPermissions,\n    .grants = kGrants,\n"
         "    .plugin_scopes = kPluginScopes,\n    .id_scopes = kIdScopes,\n"
         "    .covers_app_commands = "
      << boolean(tables.covers_app_commands) << ",\n};\n\n}  // namespace shell::permissions\n";
  return out.str();
}

}  // namespace shell::permissions::tool
