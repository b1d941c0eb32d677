#pragma once
// Writes the C++ source that rebuilds the catalogue and the resolved set from constant tables.

#include <string>

#include "context/permissions/manifest_registry.h"
#include "expand.h"

namespace shell::permissions::tool {

std::string emit_permission_data(const ManifestRegistry& registry, const ResolvedTables& tables);

// A C++ string literal holding `text` byte for byte.
std::string cpp_literal(std::string_view text);

// A C++ expression that builds `value` as an nlohmann::json named Json.
std::string cpp_json(const nlohmann::json& value);

}  // namespace shell::permissions::tool
