#include "emit.h"

#include <cstdio>
#include <sstream>
#include <vector>

namespace shell::permissions::tool {
namespace {

// Collects texts into one pool so that every list in the tables is a (first, count) range.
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

// Scope lists become numbered functions; -1 stands for an absent list.
class ScopePool {
 public:
  int add(const std::optional<std::vector<nlohmann::json>>& values) {
    if (!values)
      return -1;
    m_lists.push_back(*values);
    return static_cast<int>(m_lists.size()) - 1;
  }
  const std::vector<std::vector<nlohmann::json>>& lists() const { return m_lists; }

 private:
  std::vector<std::vector<nlohmann::json>> m_lists;
};

std::string optional_text(const std::optional<std::string>& text) {
  return text ? cpp_literal(*text) : "std::nullopt";
}

}  // namespace

std::string cpp_literal(std::string_view text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c < 0x20 || c >= 0x7f) {
      // Octal escapes stop after three digits, unlike hex ones, so a following digit is safe.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\%03o", c);
      out += escaped;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out + "\"";
}

std::string cpp_json(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return "Json(nullptr)";
    case nlohmann::json::value_t::boolean:
      return value.get<bool>() ? "Json(true)" : "Json(false)";
    case nlohmann::json::value_t::number_integer:
      return "Json(std::int64_t{" + value.dump() + "})";
    case nlohmann::json::value_t::number_unsigned:
      return "Json(std::uint64_t{" + value.dump() + "u})";
    case nlohmann::json::value_t::number_float:
      return "Json(" + value.dump() + ")";
    case nlohmann::json::value_t::string:
      return "Json(std::string(" + cpp_literal(value.get<std::string>()) + "))";
    case nlohmann::json::value_t::array: {
      std::string out = "Json::array({";
      for (std::size_t i = 0; i < value.size(); ++i)
        out += (i ? ", " : "") + cpp_json(value[i]);
      return out + "})";
    }
    case nlohmann::json::value_t::object: {
      std::string out = "Json::object({";
      bool first = true;
      for (const auto& [key, member] : value.items()) {
        out += (first ? "{" : ", {") + cpp_literal(key) + ", " + cpp_json(member) + "}";
        first = false;
      }
      return out + "})";
    }
    default:
      return "Json()";
  }
}

std::string emit_permission_data(const ManifestRegistry& registry, const ResolvedTables& tables) {
  TextPool pool;
  ScopePool scopes;
  std::ostringstream manifests, sets, permissions, grants, plugin_scopes, id_scopes;

  for (const auto& entry : registry) {
    // Named references, not a structured binding: the lambda below captures the key.
    const std::string& key = entry.first;
    const auto& manifest = entry.second;
    int schema = -1;
    if (manifest.global_scope_schema)
      schema = scopes.add(std::vector{*manifest.global_scope_schema});
    manifests << "    {" << cpp_literal(key) << ", " << schema << "},\n";
    auto set_row = [&](const PermissionSet& set, bool is_default) {
      sets << "    {" << cpp_literal(key) << ", " << (is_default ? "true" : "false") << ", "
           << cpp_literal(set.identifier) << ", " << cpp_literal(set.description) << ", "
           << pool.range(set.members) << "},\n";
    };
    if (manifest.default_set)
      set_row(*manifest.default_set, true);
    for (const auto& [identifier, set] : manifest.permission_sets)
      set_row(set, false);
    for (const auto& [identifier, permission] : manifest.permissions) {
      permissions << "    {" << cpp_literal(key) << ", " << cpp_literal(identifier) << ", "
                  << pool.range(permission.commands_allow) << ", "
                  << pool.range(permission.commands_deny) << ", "
                  << scopes.add(permission.scope_allow) << ", " << scopes.add(permission.scope_deny)
                  << ", " << optional_text(permission.description) << ", "
                  << (permission.platforms ? "true" : "false") << ", "
                  << pool.range(permission.platforms.value_or(std::vector<std::string>{})) << ", "
                  << (permission.version ? std::to_string(*permission.version) + "u"
                                         : std::string("std::nullopt"))
                  << "},\n";
    }
  }

  for (auto [map, denied] : {std::pair{&tables.allowed, false}, std::pair{&tables.denied, true}}) {
    for (const auto& [key, records] : *map) {
      for (const auto& record : records) {
        grants << "    {" << cpp_literal(key) << ", " << (denied ? "true" : "false") << ", "
               << (record.origin_kind == OriginKind::Local ? "OriginKind::Local"
                                                           : "OriginKind::Remote")
               << ", " << cpp_literal(record.remote_pattern) << ", "
               << pool.range(record.window_patterns) << ", " << pool.range(record.webview_patterns)
               << ", "
               << (record.scope_ref ? std::to_string(*record.scope_ref) + "u"
                                    : std::string("std::nullopt"))
               << "},\n";
      }
    }
  }
  for (const auto& [plugin, lists] : tables.scopes_by_plugin)
    plugin_scopes << "    {" << cpp_literal(plugin) << ", " << scopes.add(lists.allow) << ", "
                  << scopes.add(lists.deny) << "},\n";
  for (const auto& [id, lists] : tables.scopes_by_id)
    id_scopes << "    {" << id << "u, " << scopes.add(lists.allow) << ", " << scopes.add(lists.deny)
              << "},\n";

  std::ostringstream out;
  out << R"(// Generated by permission_catalogue_gen from src/context/permissions/manifests/*.json and
// src/context/permissions/capability.json. Do not edit: change those files instead.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "context/permissions/permission_data.h"

namespace shell::permissions {
namespace {

using Json = nlohmann::json;

// A run of entries of kTexts.
struct Range {
  std::uint32_t first;
  std::uint32_t count;
};

struct ManifestRow {
  std::string_view key;
  int global_scope_schema;  // scope list whose only entry is the schema, or -1
};

struct SetRow {
  std::string_view manifest;
  bool is_default;
  std::string_view identifier;
  std::string_view description;
  Range members;
};

struct PermissionRow {
  std::string_view manifest;
  std::string_view identifier;
  Range commands_allow;
  Range commands_deny;
  int scope_allow;  // scope list, or -1 when absent
  int scope_deny;
  std::optional<std::string_view> description;
  bool has_platforms;
  Range platforms;
  std::optional<std::uint64_t> version;
};

struct GrantRow {
  std::string_view key;
  bool denied;
  OriginKind origin_kind;
  std::string_view remote_pattern;
  Range window_patterns;
  Range webview_patterns;
  std::optional<std::uint64_t> scope_ref;
};

struct ScopeRow {
  std::string_view plugin;
  int allow;
  int deny;
};

struct ScopeIdRow {
  std::uint64_t id;
  int allow;
  int deny;
};

)";
  out << "constexpr std::array<std::string_view, " << pool.texts().size() << "> kTexts{{\n";
  for (const auto& text : pool.texts())
    out << "    " << cpp_literal(text) << ",\n";
  out << "}};\n\n";
  out << "constexpr ManifestRow kManifests[] = {\n"
      << manifests.str() << "    {\"\", -1},  // end\n};\n\n";
  out << "constexpr SetRow kSets[] = {\n"
      << sets.str() << "    {\"\", false, \"\", \"\", {0, 0}},  // end\n};\n\n";
  out << "constexpr PermissionRow kPermissions[] = {\n"
      << permissions.str()
      << "    {\"\", \"\", {0, 0}, {0, 0}, -1, -1, std::nullopt, false, {0, 0}, std::nullopt},"
         "  // end\n};\n\n";
  out << "constexpr GrantRow kGrants[] = {\n"
      << grants.str()
      << "    {\"\", false, OriginKind::Local, \"\", {0, 0}, {0, 0}, std::nullopt},  // "
         "end\n};\n\n";
  out << "constexpr ScopeRow kPluginScopes[] = {\n"
      << plugin_scopes.str() << "    {\"\", -1, -1},  // end\n};\n\n";
  out << "constexpr ScopeIdRow kScopesById[] = {\n"
      << id_scopes.str() << "    {0, -1, -1},  // end\n};\n\n";

  out << "std::vector<Json> scope_list(int index) {\n  switch (index) {\n";
  for (std::size_t i = 0; i < scopes.lists().size(); ++i) {
    out << "    case " << i << ":\n      return {";
    const auto& list = scopes.lists()[i];
    for (std::size_t j = 0; j < list.size(); ++j)
      out << (j ? ",\n              " : "") << cpp_json(list[j]);
    out << "};\n";
  }
  out << "    default:\n      return {};\n  }\n}\n";

  out << R"(
std::vector<std::string> texts(Range range) {
  return std::vector<std::string>(kTexts.begin() + range.first,
                                  kTexts.begin() + range.first + range.count);
}

std::optional<std::vector<Json>> optional_scope(int index) {
  if (index < 0) return std::nullopt;
  return scope_list(index);
}

// Rows come in key order, so every insert appends to a new entry in the order the catalogue
// defines; the sentinel rows only keep the arrays non-empty.
ManifestRegistry build_registry() {
  ManifestRegistry registry;
  for (const auto& row : kManifests) {
    if (row.key.empty()) continue;
    PluginManifest manifest;
    for (const auto& set : kSets) {
      if (set.manifest != row.key) continue;
      PermissionSet built{std::string(set.identifier), std::string(set.description),
                          texts(set.members)};
      if (set.is_default) {
        manifest.default_set = std::move(built);
      } else {
        manifest.permission_sets.emplace(built.identifier, std::move(built));
      }
    }
    for (const auto& permission : kPermissions) {
      if (permission.manifest != row.key) continue;
      Permission built;
      built.identifier = std::string(permission.identifier);
      built.commands_allow = texts(permission.commands_allow);
      built.commands_deny = texts(permission.commands_deny);
      built.scope_allow = optional_scope(permission.scope_allow);
      built.scope_deny = optional_scope(permission.scope_deny);
      if (permission.description) built.description = std::string(*permission.description);
      if (permission.has_platforms) built.platforms = texts(permission.platforms);
      built.version = permission.version;
      manifest.permissions.emplace(built.identifier, std::move(built));
    }
    if (row.global_scope_schema >= 0)
      manifest.global_scope_schema = scope_list(row.global_scope_schema).front();
    registry.emplace(std::string(row.key), std::move(manifest));
  }
  return registry;
}

ResolvedPermissionSet::CommandMap command_map(bool denied) {
  ResolvedPermissionSet::CommandMap map;
  for (const auto& row : kGrants) {
    if (row.key.empty() || row.denied != denied) continue;
    map[std::string(row.key)].push_back({row.origin_kind, std::string(row.remote_pattern),
                                         texts(row.window_patterns), texts(row.webview_patterns),
                                         row.scope_ref});
  }
  return map;
}

std::map<std::string, ScopeLists, std::less<>> plugin_scopes() {
  std::map<std::string, ScopeLists, std::less<>> scopes;
  for (const auto& row : kPluginScopes)
    if (!row.plugin.empty())
      scopes.emplace(std::string(row.plugin), ScopeLists{scope_list(row.allow), scope_list(row.deny)});
  return scopes;
}

std::map<std::uint64_t, ScopeLists> id_scopes() {
  std::map<std::uint64_t, ScopeLists> scopes;
  for (const auto& row : kScopesById)
    if (row.id != 0) scopes.emplace(row.id, ScopeLists{scope_list(row.allow), scope_list(row.deny)});
  return scopes;
}

}  // namespace

std::shared_ptr<PermissionData> make_permission_data() {
  // The set holds a lock and cannot move, so it is built in place.
  return std::shared_ptr<PermissionData>(new PermissionData{
      build_registry(),
      ResolvedPermissionSet(command_map(false), command_map(true), id_scopes(), plugin_scopes(),
)" << (tables.covers_app_commands ? "true" : "false")
      << R"()});
}

}  // namespace shell::permissions
)";
  return out.str();
}

}  // namespace shell::permissions::tool
