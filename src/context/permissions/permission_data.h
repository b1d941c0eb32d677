#pragma once
// The permission data carried in the Context: the manifest catalogue and the resolved set.

#include <memory>

#include "context/permissions/manifest_registry.h"
#include "context/permissions/permission_tables.h"
#include "context/permissions/resolved_set.h"

namespace shell::permissions {

struct PermissionData {
  ManifestRegistry registry;
  ResolvedPermissionSet resolved;
};

// The catalogue and the resolved set that `tables` describe; nothing is expanded here.
std::shared_ptr<PermissionData> load_permission_data(const PermissionTables& tables);

// The compiled-in permission data, loaded from the tables generated when the shell is built.
std::shared_ptr<PermissionData> make_permission_data();

}  // namespace shell::permissions
