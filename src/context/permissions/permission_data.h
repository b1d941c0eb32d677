#pragma once
// The permission data carried in the Context: the manifest catalogue and the resolved set.

#include <memory>

#include "context/permissions/manifest_registry.h"
#include "context/permissions/resolved_set.h"

namespace shell::permissions {

struct PermissionData {
  ManifestRegistry registry;
  ResolvedPermissionSet resolved;
};

// Builds the compiled-in permission data from tables generated when the shell is built; nothing
// is expanded here.
std::shared_ptr<PermissionData> make_permission_data();

}  // namespace shell::permissions
