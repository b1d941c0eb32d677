/*
 * Turns the generated permission tables into PermissionData. TableReader walks the rows, copies
 * text ranges into strings and parses each scope list at most once into a cache that all its
 * methods share. registry() builds the manifests, then attaches sets and permissions to them.
 * grants(), id_scopes() and plugin_scopes() feed the ResolvedPermissionSet. The reader keeps a
 * reference to the tables, so it must not outlive them.
 */
#include "context/permissions/permission_data.h"

#include <string>

#include "base/fatal.h"

namespace shell::permissions {
namespace {

using Json = nlohmann::json;

// Reads the generated tables; each scope list is parsed once, however many rows name it.
class TableReader {
 public:
  // The cache starts with one empty slot per scope list, filled on first use.
  explicit TableReader(const PermissionTables& tables)
      : m_tables(tables), m_scope_lists(tables.scope_lists.size()) {}

  std::vector<std::string> texts(TextRange range) const {
    // Strings are copied out of the table's views, so the result owns its text.
    const auto run = m_tables.texts.subspan(range.first, range.count);
    return std::vector<std::string>(run.begin(), run.end());
  }

  const std::vector<Json>& scope_list(int index) {
    // at() throws on an index outside the cache, so kNoScopeList must be handled before this call,
    // as the two helpers below do.
    std::optional<std::vector<Json>>& list = m_scope_lists.at(static_cast<std::size_t>(index));
    if (!list) {
      // With exceptions off, a parse failure yields a discarded value. That value is not an array,
      // so a broken text also reaches fail_fast.
      Json parsed = Json::parse(m_tables.scope_lists[static_cast<std::size_t>(index)], nullptr,
                                /*allow_exceptions=*/false);
      // The generator wrote the text from a parsed value, so it can only be broken by hand.
      if (!parsed.is_array())
        fail_fast("a generated permission scope list is not a JSON array");
      // The elements are moved out of the parsed array; later calls return the cached vector.
      list.emplace(std::make_move_iterator(parsed.begin()), std::make_move_iterator(parsed.end()));
    }
    return *list;
  }

  std::vector<Json> scope_list_or_empty(int index) {
    // Returns a copy of the cached list, so every caller owns its scopes.
    return index == kNoScopeList ? std::vector<Json>{} : scope_list(index);
  }

  std::optional<std::vector<Json>> optional_scope_list(int index) {
    if (index == kNoScopeList)
      return std::nullopt;
    return scope_list(index);
  }

  ManifestRegistry registry() {
    ManifestRegistry registry;
    // Manifests are created first so the loops below can find them; a set or permission whose
    // manifest has no row is dropped.
    for (const ManifestRow& row : m_tables.manifests) {
      PluginManifest manifest;
      if (row.global_scope_schema != kNoScopeList)
        manifest.global_scope_schema = scope_list(row.global_scope_schema).front();
      registry.emplace(std::string(row.key), std::move(manifest));
    }
    for (const SetRow& row : m_tables.sets) {
      auto manifest = registry.find(row.manifest);
      if (manifest == registry.end())
        continue;
      PermissionSet set{std::string(row.identifier), std::string(row.description),
                        texts(row.members)};
      // A default row replaces any earlier default of the same manifest. Named sets go through
      // emplace, so of two sets with one identifier the first is kept.
      if (row.is_default)
        manifest->second.default_set = std::move(set);
      else
        manifest->second.permission_sets.emplace(set.identifier, std::move(set));
    }
    for (const PermissionRow& row : m_tables.permissions) {
      auto manifest = registry.find(row.manifest);
      if (manifest == registry.end())
        continue;
      Permission permission;
      permission.identifier = std::string(row.identifier);
      permission.commands_allow = texts(row.commands_allow);
      permission.commands_deny = texts(row.commands_deny);
      permission.scope_allow = optional_scope_list(row.scope_allow);
      permission.scope_deny = optional_scope_list(row.scope_deny);
      if (row.description)
        permission.description = std::string(*row.description);
      if (row.has_platforms)
        permission.platforms = texts(row.platforms);
      permission.version = row.version;
      // As with sets, a duplicate identifier leaves the first row in place.
      manifest->second.permissions.emplace(permission.identifier, std::move(permission));
    }
    return registry;
  }

  struct Grants {
    ResolvedPermissionSet::CommandMap allowed;
    ResolvedPermissionSet::CommandMap denied;
  };

  Grants grants() const {
    Grants grants;
    // The denied flag picks the map, and each key's records keep table order in it.
    for (const GrantRow& row : m_tables.grants)
      (row.denied ? grants.denied : grants.allowed)[std::string(row.key)].push_back(
          {row.origin_kind, std::string(row.remote_pattern), texts(row.window_patterns),
           texts(row.webview_patterns), row.scope_ref});
    return grants;
  }

  std::map<std::string, ScopeLists, std::less<>> plugin_scopes() {
    std::map<std::string, ScopeLists, std::less<>> scopes;
    for (const PluginScopeRow& row : m_tables.plugin_scopes)
      scopes.emplace(std::string(row.plugin),
                     ScopeLists{scope_list_or_empty(row.allow), scope_list_or_empty(row.deny)});
    return scopes;
  }

  std::map<std::uint64_t, ScopeLists> id_scopes() {
    std::map<std::uint64_t, ScopeLists> scopes;
    for (const IdScopeRow& row : m_tables.id_scopes)
      scopes.emplace(row.id,
                     ScopeLists{scope_list_or_empty(row.allow), scope_list_or_empty(row.deny)});
    return scopes;
  }

 private:
  const PermissionTables& m_tables;
  std::vector<std::optional<std::vector<Json>>> m_scope_lists;
};

}  // namespace

std::shared_ptr<PermissionData> load_permission_data(const PermissionTables& tables) {
  TableReader reader(tables);
  // The registry, the grants and both scope maps come from one reader, so a scope list that
  // several rows name is parsed once across all of them.
  ManifestRegistry registry = reader.registry();
  auto [allowed, denied] = reader.grants();
  // The set holds a lock and cannot move, so it is built in place.
  return std::shared_ptr<PermissionData>(new PermissionData{
      std::move(registry),
      ResolvedPermissionSet(std::move(allowed), std::move(denied), reader.id_scopes(),
                            reader.plugin_scopes(), tables.covers_app_commands)});
}

std::shared_ptr<PermissionData> make_permission_data() {
  return load_permission_data(kPermissionTables);
}

}  // namespace shell::permissions
