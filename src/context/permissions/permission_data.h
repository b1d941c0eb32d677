#pragma once
// The permission data carried in the Context: the manifest catalogue and the resolved set.

#include <memory>

#include "context/permissions/resolved_set.h"

namespace shell::permissions {

struct PermissionData;

// Builds the compiled-in permission data (generated at build time).
std::shared_ptr<PermissionData> make_permission_data();

}  // namespace shell::permissions
