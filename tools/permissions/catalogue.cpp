/*
 * Turns manifest and capability JSON documents into registry entries and a Capability. A Reader
 * wraps one JSON object with a location text and fetches optional members by type, and
 * SHELL_TRY_ASSIGN returns its first error from the enclosing function. add_manifest derives an
 * allow and a deny permission for each command. It then reads extra permissions, the default set,
 * the named sets and the scope schema. The manifest goes into the registry only after all of these
 * succeed, so a failing document leaves the registry unchanged.
 */
#include "catalogue.h"

#include <algorithm>

namespace shell::permissions::tool {
namespace {

using nlohmann::json;

// Only lowercase letters, digits and inner underscores pass: "read_file" and "2d" are accepted,
// while "Read", "_x", "x_" and "" are rejected.
bool is_command_name(std::string_view name) {
  if (name.empty() || name.front() == '_' || name.back() == '_')
    return false;
  return std::all_of(name.begin(), name.end(), [](char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
  });
}

// Reads an optional member, failing with a text that names the document and the member.
class Reader {
 public:
  // The reader holds a reference, so the JSON value must outlive it.
  Reader(const json& object, std::string where) : m_object(object), m_where(std::move(where)) {}

  Result<void> check_object() const {
    if (!m_object.is_object())
      return Error{m_where + ": expected a JSON object"};
    return {};
  }

  // An absent member gives an empty optional and a non-string gives an error, so callers can tell
  // "missing" from "wrong type".
  Result<std::optional<std::string>> text(const char* name) const {
    auto found = m_object.find(name);
    if (found == m_object.end())
      return std::optional<std::string>{};
    if (!found->is_string())
      return Error{m_where + ": \"" + name + "\" must be a text"};
    return std::optional<std::string>{found->get<std::string>()};
  }

  Result<std::optional<std::vector<std::string>>> texts(const char* name) const {
    auto found = m_object.find(name);
    if (found == m_object.end())
      return std::optional<std::vector<std::string>>{};
    if (!found->is_array())
      return Error{m_where + ": \"" + name + "\" must be a list of texts"};
    std::vector<std::string> values;
    // One non-string element fails the whole list, and no partial list is returned.
    for (const auto& value : *found) {
      if (!value.is_string())
        return Error{m_where + ": \"" + name + "\" must be a list of texts"};
      values.push_back(value.get<std::string>());
    }
    return std::optional{std::move(values)};
  }

  Result<std::optional<std::vector<json>>> values(const char* name) const {
    auto found = m_object.find(name);
    if (found == m_object.end())
      return std::optional<std::vector<json>>{};
    if (!found->is_array())
      return Error{m_where + ": \"" + name + "\" must be a list"};
    return std::optional{std::vector<json>(found->begin(), found->end())};
  }

  // An absent flag reads as false.
  Result<bool> flag(const char* name) const {
    auto found = m_object.find(name);
    if (found == m_object.end())
      return false;
    if (!found->is_boolean())
      return Error{m_where + ": \"" + name + "\" must be true or false"};
    return found->get<bool>();
  }

  const std::string& where() const { return m_where; }

 private:
  const json& m_object;
  std::string m_where;
};

// This declares target##_result and target in the enclosing scope, so each target name can be used
// only once per scope. The error is rewrapped in Error so that a function returning a different
// Result type can pass it on.
#define SHELL_TRY_ASSIGN(target, expression) \
  auto target##_result = (expression);       \
  if (!target##_result)                      \
    return Error{target##_result.error()};   \
  auto target = std::move(target##_result).value()

Result<PermissionSet> read_set(const json& object, std::string identifier, std::string where) {
  Reader reader(object, std::move(where));
  if (auto ok = reader.check_object(); !ok)
    return Error{ok.error()};
  SHELL_TRY_ASSIGN(description, reader.text("description"));
  SHELL_TRY_ASSIGN(members, reader.texts("members"));
  // The members list is required, but an empty list is accepted.
  if (!members)
    return Error{reader.where() + ": \"members\" is missing"};
  // Inner colons are allowed because a member may name another plugin's entry as
  // plugin-key:identifier. Only empty members and those with a leading or trailing colon, such as
  // ":x" or "fs:", are rejected.
  for (const auto& member : *members)
    if (member.empty() || member.front() == ':' || member.back() == ':')
      return Error{reader.where() + ": malformed member \"" + member + "\""};
  return PermissionSet{std::move(identifier), description.value_or(""), std::move(*members)};
}

Result<Permission> read_permission(const json& object, std::string where) {
  Reader reader(object, std::move(where));
  if (auto ok = reader.check_object(); !ok)
    return Error{ok.error()};
  Permission permission;
  SHELL_TRY_ASSIGN(identifier, reader.text("identifier"));
  // An empty identifier counts as missing.
  if (!identifier || identifier->empty())
    return Error{reader.where() + ": \"identifier\" is missing"};
  permission.identifier = std::move(*identifier);
  SHELL_TRY_ASSIGN(allow, reader.texts("commands_allow"));
  SHELL_TRY_ASSIGN(deny, reader.texts("commands_deny"));
  permission.commands_allow = allow.value_or(std::vector<std::string>{});
  permission.commands_deny = deny.value_or(std::vector<std::string>{});
  SHELL_TRY_ASSIGN(scope_allow, reader.values("scope_allow"));
  SHELL_TRY_ASSIGN(scope_deny, reader.values("scope_deny"));
  permission.scope_allow = std::move(scope_allow);
  permission.scope_deny = std::move(scope_deny);
  SHELL_TRY_ASSIGN(description, reader.text("description"));
  permission.description = std::move(description);
  SHELL_TRY_ASSIGN(platforms, reader.texts("platforms"));
  permission.platforms = std::move(platforms);
  if (auto version = object.find("version"); version != object.end()) {
    // Only non-negative whole numbers pass: -1, 1.5 and "2" are all rejected.
    if (!version->is_number_unsigned())
      return Error{reader.where() + ": \"version\" must be a whole number"};
    permission.version = version->get<std::uint64_t>();
  }
  return permission;
}

Result<void> insert_permission(PluginManifest& manifest, Permission permission,
                               const std::string& where) {
  // Qualified names split at the last colon, so "fs:a:b" would resolve to plugin "fs:a" and
  // identifier "b" and never reach this permission.
  if (permission.identifier.find(':') != std::string::npos)
    return Error{where + ": identifier \"" + permission.identifier + "\" contains \":\""};
  // The identifier is copied before the move, so neither the map key nor the duplicate message
  // reads a moved-from permission.
  std::string identifier = permission.identifier;
  // Any clash is reported, including an extra permission that reuses the identifier of a derived
  // command permission.
  if (!manifest.permissions.emplace(identifier, std::move(permission)).second)
    return Error{where + ": permission \"" + identifier + "\" is defined twice"};
  return {};
}

}  // namespace

Result<void> add_manifest(ManifestRegistry& registry, const json& document,
                          const std::string& source) {
  Reader reader(document, source);
  if (auto ok = reader.check_object(); !ok)
    return ok;
  SHELL_TRY_ASSIGN(plugin, reader.text("plugin"));
  if (!plugin || plugin->empty())
    return Error{source + ": \"plugin\" is missing"};
  // This is checked before the rest is parsed, so a second document for the same plugin fails
  // straight away.
  if (registry.contains(*plugin))
    return Error{source + ": manifest \"" + *plugin + "\" is defined twice"};
  // For example, source "fs.json" with plugin "fs" gives "fs.json (fs)".
  const std::string where = source + " (" + *plugin + ")";

  PluginManifest manifest;
  SHELL_TRY_ASSIGN(commands, reader.texts("commands"));
  if (!commands)
    return Error{where + ": \"commands\" is missing"};
  for (const auto& command : *commands) {
    if (!is_command_name(command))
      return Error{where + ": \"" + command + "\" is not a command name"};
    // Each command yields two permissions, one allowing and one denying just that command. Both go
    // through insert_permission, so the duplicate check covers them.
    for (auto kind : {PermissionKind::Allow, PermissionKind::Deny}) {
      Permission permission;
      permission.identifier = command_permission_identifier(kind, command);
      (kind == PermissionKind::Allow ? permission.commands_allow : permission.commands_deny)
          .push_back(command);
      if (auto ok = insert_permission(manifest, std::move(permission), where); !ok)
        return ok;
    }
  }

  if (auto extra = document.find("permissions"); extra != document.end()) {
    if (!extra->is_array())
      return Error{where + ": \"permissions\" must be a list"};
    for (const auto& object : *extra) {
      // Each extra permission is checked against the derived command permissions already inserted
      // above.
      SHELL_TRY_ASSIGN(permission, read_permission(object, where));
      if (auto ok = insert_permission(manifest, std::move(permission), where); !ok)
        return ok;
    }
  }

  if (auto found = document.find("default"); found != document.end()) {
    SHELL_TRY_ASSIGN(set, read_set(*found, "default", where + " default set"));
    manifest.default_set = std::move(set);
  }
  if (auto sets = document.find("sets"); sets != document.end()) {
    if (!sets->is_object())
      return Error{where + ": \"sets\" must be an object"};
    for (const auto& [identifier, object] : sets->items()) {
      // "default" is reserved for the separate default set, which lookups reach by that name, and
      // a colon would break the splitting of qualified names.
      if (identifier == "default" || identifier.find(':') != std::string::npos)
        return Error{where + ": \"" + identifier + "\" cannot name a further set"};
      SHELL_TRY_ASSIGN(set, read_set(object, identifier, where + " set \"" + identifier + "\""));
      manifest.permission_sets.emplace(identifier, std::move(set));
    }
  }
  if (auto schema = document.find("global_scope_schema"); schema != document.end())
    manifest.global_scope_schema = *schema;

  // The registry changes only here; every failure above returns before this line.
  registry.emplace(std::move(*plugin), std::move(manifest));
  return {};
}

Result<Capability> read_capability(const json& document, const std::string& source) {
  Reader reader(document, source);
  if (auto ok = reader.check_object(); !ok)
    return Error{ok.error()};
  Capability capability;
  SHELL_TRY_ASSIGN(windows, reader.texts("windows"));
  SHELL_TRY_ASSIGN(webviews, reader.texts("webviews"));
  SHELL_TRY_ASSIGN(local, reader.flag("local"));
  SHELL_TRY_ASSIGN(remote, reader.texts("remote"));
  SHELL_TRY_ASSIGN(app_commands, reader.flag("app_commands"));
  SHELL_TRY_ASSIGN(permissions, reader.texts("permissions"));
  capability.windows = windows.value_or(std::vector<std::string>{});
  capability.webviews = webviews.value_or(std::vector<std::string>{});
  capability.local = local;
  capability.remote_urls = remote.value_or(std::vector<std::string>{});
  capability.covers_app_commands = app_commands;
  capability.permissions = permissions.value_or(std::vector<std::string>{});
  // A capability must name at least one window or web view, and must grant to at least one page,
  // local or remote.
  if (capability.windows.empty() && capability.webviews.empty())
    return Error{source + ": the capability names no window and no web view"};
  if (!capability.local && capability.remote_urls.empty())
    return Error{source + ": the capability grants to no page (neither local nor remote)"};
  return capability;
}

}  // namespace shell::permissions::tool
