#pragma once
// Writes the constant tables from which the shell loads the catalogue and the resolved set.

#include <string>

#include "context/permissions/manifest_registry.h"
#include "expand.h"

namespace shell::permissions::tool {

// The source of kPermissionTables: data only, read by make_permission_data().
std::string emit_permission_data(const ManifestRegistry& registry, const ResolvedTables& tables);

}  // namespace shell::permissions::tool
