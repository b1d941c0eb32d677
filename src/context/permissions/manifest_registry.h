#pragma once
// The permission catalogue: every plugin's commands, the permissions that allow or deny them and
// the sets that group them. Built once from generated tables and never consulted by a request;
// it travels beside the resolved set so that the whole catalogue stays inspectable.

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace shell::permissions {

struct Permission {
  std::string identifier;
  std::vector<std::string> commands_allow;
  std::vector<std::string> commands_deny;
  std::optional<std::vector<nlohmann::json>> scope_allow;
  std::optional<std::vector<nlohmann::json>> scope_deny;
  std::optional<std::string> description;
  std::optional<std::vector<std::string>> platforms;
  std::optional<std::uint64_t> version;
};

struct PermissionSet {
  std::string identifier;
  std::string description;
  // Local identifiers of the holding manifest or qualified "plugin-key:identifier", as stored.
  std::vector<std::string> members;
};

struct PluginManifest {
  std::optional<PermissionSet> default_set;
  // std::string's ordering compares bytes, so every allow- identifier sorts before every deny-.
  std::map<std::string, Permission, std::less<>> permissions;
  std::map<std::string, PermissionSet, std::less<>> permission_sets;
  std::optional<nlohmann::json> global_scope_schema;
};

// Keyed by plugin key; byte order puts a key before every key it prefixes ("core", "core:app").
using ManifestRegistry = std::map<std::string, PluginManifest, std::less<>>;

enum class PermissionKind { Allow, Deny };

// "allow-" or "deny-" followed by the command with every "_" written "-".
inline std::string command_permission_identifier(PermissionKind kind, std::string_view command) {
  std::string identifier = kind == PermissionKind::Allow ? "allow-" : "deny-";
  for (char c : command)
    identifier.push_back(c == '_' ? '-' : c);
  return identifier;
}

}  // namespace shell::permissions
