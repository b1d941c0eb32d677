#pragma once
// Expands a capability against the catalogue into the tables of the resolved set. This runs
// when the shell is built, so a set that names an unknown member or includes itself stops the
// build instead of surfacing as a missing grant at run time.

#include <cstdint>
#include <map>
#include <string>

#include "base/result.h"
#include "catalogue.h"
#include "context/permissions/manifest_registry.h"
#include "context/permissions/resolved_set.h"

namespace shell::permissions::tool {

struct ResolvedTables {
  ResolvedPermissionSet::CommandMap allowed;
  ResolvedPermissionSet::CommandMap denied;
  std::map<std::uint64_t, ScopeLists> scopes_by_id;
  std::map<std::string, ScopeLists, std::less<>> scopes_by_plugin;
  bool covers_app_commands = false;
};

// Follows every set and permission the capability names, recursively.
[[nodiscard]] Result<ResolvedTables> expand_capability(const ManifestRegistry& registry,
                                                       const Capability& capability);

// Expands every set of every manifest, so that a broken set fails the build even when no
// capability reaches it yet.
[[nodiscard]] Result<void> check_sets(const ManifestRegistry& registry);

// The plugin name under which the bridge addresses a manifest's commands.
std::string plugin_name(std::string_view plugin_key);

}  // namespace shell::permissions::tool
