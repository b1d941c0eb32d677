#pragma once
// Reads the permission catalogue and the capability from their JSON documents. Each manifest
// lists its commands once; the allow-/deny- pair of every command is derived here, so the two
// can never drift apart.

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "base/result.h"
#include "context/permissions/manifest_registry.h"

namespace shell::permissions::tool {

// Who a capability grants to, and which sets and permissions it grants.
struct Capability {
  std::vector<std::string> windows;
  std::vector<std::string> webviews;
  bool local = false;
  std::vector<std::string> remote_urls;
  bool covers_app_commands = false;
  // Qualified identifiers: plugin key, ":", set or permission identifier.
  std::vector<std::string> permissions;
};

// Adds one manifest document to the registry; `source` names the document in error texts.
[[nodiscard]] Result<void> add_manifest(ManifestRegistry& registry, const nlohmann::json& document,
                                        const std::string& source);

[[nodiscard]] Result<Capability> read_capability(const nlohmann::json& document,
                                                 const std::string& source);

}  // namespace shell::permissions::tool
