// Placeholder until the generated catalogue lands: an empty set that grants nothing.
#include "context/permissions/permission_data.h"

namespace shell::permissions {

struct PermissionData {
  ResolvedPermissionSet resolved{{}, {}, {}, {}, false};
};

std::shared_ptr<PermissionData> make_permission_data() { return std::make_shared<PermissionData>(); }

}  // namespace shell::permissions
