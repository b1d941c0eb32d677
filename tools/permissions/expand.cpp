/*
 * Resolves set and permission names against the registry. Walker expands sets depth-first and
 * keeps the chain of sets in progress so it can report cycles. It records each permission once, in
 * the order first reached, as a pointer into the registry, so the registry must stay unchanged
 * while those pointers are used. expand_capability turns the reached permissions into per-command
 * allow and deny records plus scope lists. check_sets walks every set of every manifest, so a
 * broken set fails even when no capability reaches it.
 */
#include "expand.h"

#include <set>
#include <utility>
#include <vector>

namespace shell::permissions::tool {
namespace {

std::string qualified(std::string_view plugin_key, std::string_view identifier) {
  std::string name(plugin_key);
  name.append(":").append(identifier);
  return name;
}

struct ReachedPermission {
  std::string_view plugin_key;
  const Permission* permission;
};

// Depth-first walk over sets. The stack of sets being expanded tells a set that includes
// itself (directly or through others) from one that is merely reached twice.
class Walker {
 public:
  explicit Walker(const ManifestRegistry& registry) : m_registry(registry) {}

  Result<void> visit_qualified(std::string_view name, const std::string& referrer) {
    // The name splits at the last colon, so plugin keys may contain colons: "core:window:default"
    // gives key "core:window" and identifier "default". The names "x", ":x" and "x:" are rejected.
    std::size_t colon = name.rfind(':');
    if (colon == std::string_view::npos || colon == 0 || colon + 1 == name.size())
      return Error{"\"" + std::string(name) + "\" (" + referrer +
                   ") does not name a plugin: expected plugin-key:identifier"};
    return visit(name.substr(0, colon), name.substr(colon + 1), referrer);
  }

  Result<void> visit(std::string_view plugin_key, std::string_view identifier,
                     const std::string& referrer) {
    const std::string name = qualified(plugin_key, identifier);
    auto manifest = m_registry.find(plugin_key);
    if (manifest == m_registry.end())
      return Error{"unknown permission \"" + name + "\" (" + referrer + "): no manifest \"" +
                   std::string(plugin_key) + "\""};

    // Sets are tried before permissions, so a set shadows a permission with the same identifier.
    // "default" means the default set only when the manifest has one.
    const PermissionSet* set = nullptr;
    if (identifier == "default" && manifest->second.default_set) {
      set = &*manifest->second.default_set;
    } else if (auto found = manifest->second.permission_sets.find(identifier);
               found != manifest->second.permission_sets.end()) {
      set = &found->second;
    }
    if (set)
      return expand_set(manifest->first, *set, name);

    auto permission = manifest->second.permissions.find(identifier);
    if (permission == manifest->second.permissions.end())
      return Error{"unknown permission \"" + name + "\" (" + referrer + ")"};
    // Only permissions are deduplicated, by qualified name; a set reached twice is expanded again
    // each time.
    if (m_seen.insert(name).second)
      m_reached.push_back({manifest->first, &permission->second});
    return {};
  }

  std::vector<ReachedPermission>& reached() { return m_reached; }

 private:
  Result<void> expand_set(std::string_view plugin_key, const PermissionSet& set,
                          const std::string& name) {
    // For example, with a:x and a:y on the stack and a:x reached again, the text reads "a:x -> a:y
    // -> a:x".
    for (std::size_t i = 0; i < m_stack.size(); ++i) {
      if (m_stack[i] != name)
        continue;
      std::string chain;
      for (std::size_t j = i; j < m_stack.size(); ++j)
        chain += m_stack[j] + " -> ";
      return Error{"permission set \"" + name + "\" includes itself: " + chain + name};
    }
    m_stack.push_back(name);
    const std::string referrer = "member of \"" + name + "\"";
    for (const auto& member : set.members) {
      // An unqualified member names an entry of the set's own plugin.
      Result<void> ok = member.find(':') == std::string::npos ? visit(plugin_key, member, referrer)
                                                              : visit_qualified(member, referrer);
      if (!ok)
        return ok;
    }
    m_stack.pop_back();
    return {};
  }

  const ManifestRegistry& m_registry;
  std::vector<std::string> m_stack;
  std::set<std::string, std::less<>> m_seen;
  std::vector<ReachedPermission> m_reached;
};

std::vector<AllowedCommand> records_for(const Capability& capability,
                                        std::optional<std::uint64_t> scope_ref) {
  std::vector<AllowedCommand> records;
  // Each command gets one record per origin: a local one with an empty pattern, then one per
  // remote URL, each carrying copies of the window and web view lists. With local set and two
  // URLs, every command gets three records.
  auto add = [&](OriginKind kind, std::string pattern) {
    records.push_back(
        {kind, std::move(pattern), capability.windows, capability.webviews, scope_ref});
  };
  if (capability.local)
    add(OriginKind::Local, "");
  for (const auto& url : capability.remote_urls)
    add(OriginKind::Remote, url);
  return records;
}

void append(std::vector<nlohmann::json>& target,
            const std::optional<std::vector<nlohmann::json>>& source) {
  if (source)
    target.insert(target.end(), source->begin(), source->end());
}

}  // namespace

// "core:window" becomes "window"; any other key passes unchanged.
std::string plugin_name(std::string_view plugin_key) {
  if (plugin_key.starts_with("core:"))
    plugin_key.remove_prefix(5);
  return std::string(plugin_key);
}

Result<ResolvedTables> expand_capability(const ManifestRegistry& registry,
                                         const Capability& capability) {
  Walker walker(registry);
  for (const auto& name : capability.permissions)
    if (auto ok = walker.visit_qualified(name, "named by the capability"); !ok)
      return Error{ok.error()};

  ResolvedTables tables;
  tables.covers_app_commands = capability.covers_app_commands;
  // Scope ids start at 1 and are taken only by permissions that have both commands and a scope.
  std::uint64_t next_scope_id = 1;
  for (const auto& [plugin_key, permission] : walker.reached()) {
    const std::string plugin = plugin_name(plugin_key);
    const bool has_scope = permission->scope_allow || permission->scope_deny;
    // A permission with neither commands nor a scope contributes nothing.
    if (permission->commands_allow.empty() && permission->commands_deny.empty()) {
      // A scope without commands applies to every command of its plugin.
      if (!has_scope)
        continue;
      ScopeLists& lists = tables.scopes_by_plugin[plugin];
      append(lists.allow, permission->scope_allow);
      append(lists.deny, permission->scope_deny);
      continue;
    }
    std::optional<std::uint64_t> scope_ref;
    if (has_scope) {
      scope_ref = next_scope_id++;
      ScopeLists& lists = tables.scopes_by_id[*scope_ref];
      append(lists.allow, permission->scope_allow);
      append(lists.deny, permission->scope_deny);
    }
    // The allow and deny records of one permission share its scope_ref.
    for (auto [commands, map] : {std::pair{&permission->commands_allow, &tables.allowed},
                                 std::pair{&permission->commands_deny, &tables.denied}}) {
      for (const auto& command : *commands) {
        // Commands are keyed by command_key on the full plugin key, while the plugin-wide scope
        // table uses the shortened plugin name.
        auto& records = (*map)[command_key(plugin_key, command)];
        for (auto& record : records_for(capability, scope_ref))
          records.push_back(std::move(record));
      }
    }
  }
  return tables;
}

Result<void> check_sets(const ManifestRegistry& registry) {
  for (const auto& [plugin_key, manifest] : registry) {
    // Each manifest gets a fresh walker. Within one manifest the walker is shared, so a set
    // already reached through an earlier set is expanded again, but its permissions are not
    // recorded twice.
    Walker walker(registry);
    if (manifest.default_set)
      if (auto ok = walker.visit(plugin_key, "default", "checking the catalogue"); !ok)
        return ok;
    for (const auto& [identifier, set] : manifest.permission_sets)
      if (auto ok = walker.visit(plugin_key, identifier, "checking the catalogue"); !ok)
        return ok;
  }
  return {};
}

}  // namespace shell::permissions::tool
