#pragma once
// What the window "main" may call, resolved when the program is built, and the plugins'
// scope lists. One lock guards the set and its caches.

#include <any>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "base/result.h"

namespace shell::permissions {

enum class OriginKind { Local, Remote };

struct PageOrigin {
  OriginKind kind = OriginKind::Local;
  std::string url;  // for a remote page
  static PageOrigin local() { return {}; }
  static PageOrigin remote(std::string url) { return {OriginKind::Remote, std::move(url)}; }
};

struct AllowedCommand {
  OriginKind origin_kind = OriginKind::Local;
  std::string remote_pattern;  // the URL pattern of a remote grant
  std::vector<std::string> window_patterns;
  std::vector<std::string> webview_patterns;
  std::optional<std::uint64_t> scope_ref;
};

struct ScopeLists {
  std::vector<nlohmann::json> allow;
  std::vector<nlohmann::json> deny;
};

// A plugin's scope converted to its entry type; shared and read-only once made.
template <class Entry>
struct TypedScopes {
  std::shared_ptr<const std::vector<Entry>> allow;
  std::shared_ptr<const std::vector<Entry>> deny;
};

// The records that grant one call. They point into the resolved set, which lives as long as
// the program, so a call can hold them without copying them.
using GrantRefs = std::vector<const AllowedCommand*>;

// "plugin:" + plugin + "|" + command, with a leading "core:" of the plugin dropped.
std::string command_key(std::string_view plugin, std::string_view command);

// Whole-label, case-sensitive glob where `*` spans any run, "/" included.
bool label_matches(std::string_view pattern, std::string_view label);

class ResolvedPermissionSet {
 public:
  using CommandMap = std::map<std::string, std::vector<AllowedCommand>, std::less<>>;

  ResolvedPermissionSet(CommandMap allowed, CommandMap denied,
                        std::map<std::uint64_t, ScopeLists> scopes_by_id,
                        std::map<std::string, ScopeLists, std::less<>> scopes_by_plugin,
                        bool covers_app_commands);

  // The records that grant `key` to this window, web view and page; nothing when the key is
  // denied or not granted. Holds the set's lock for the whole lookup.
  std::optional<GrantRefs> lookup_grants(std::string_view key, std::string_view window_label,
                                         std::string_view webview_label,
                                         const PageOrigin& origin) const;

  bool covers_app_commands() const { return m_covers_app_commands; }

  // The plugin's allow and deny entries converted with Entry::from_scope(const json&), which
  // returns Result<Entry>. Cached per entry type and plugin after the first success; a failure
  // caches nothing and reports "error deserializing scope: " + the conversion's text. A plugin
  // without scopes gets two empty lists.
  template <class Entry>
  Result<TypedScopes<Entry>> scopes_for_plugin(std::string_view plugin) const;

  // The command-specific scope of a grant's scope_ref, if any.
  std::optional<ScopeLists> scope_by_id(std::uint64_t id) const;

  const CommandMap& allowed() const { return m_allowed; }
  const CommandMap& denied() const { return m_denied; }
  const std::map<std::string, ScopeLists, std::less<>>& scopes_by_plugin() const {
    return m_scopes_by_plugin;
  }

 private:
  CommandMap m_allowed;
  CommandMap m_denied;
  std::map<std::uint64_t, ScopeLists> m_scopes_by_id;
  std::map<std::string, ScopeLists, std::less<>> m_scopes_by_plugin;
  bool m_covers_app_commands = false;

  mutable std::mutex m_mutex;
  // Keyed by entry type, then plugin: two plugins may share an entry type, and one plugin's
  // converted lists must never be handed out for another.
  mutable std::map<std::type_index, std::map<std::string, std::any, std::less<>>>
      m_plugin_scope_cache;
};

template <class Entry>
Result<TypedScopes<Entry>> ResolvedPermissionSet::scopes_for_plugin(std::string_view plugin) const {
  std::lock_guard lock(m_mutex);
  auto& cache = m_plugin_scope_cache[typeid(Entry)];
  if (auto it = cache.find(plugin); it != cache.end())
    return std::any_cast<const TypedScopes<Entry>&>(it->second);

  auto allow = std::make_shared<std::vector<Entry>>();
  auto deny = std::make_shared<std::vector<Entry>>();
  if (auto found = m_scopes_by_plugin.find(plugin); found != m_scopes_by_plugin.end()) {
    for (auto [source, target] : {std::pair{&found->second.allow, allow.get()},
                                  std::pair{&found->second.deny, deny.get()}}) {
      for (const auto& value : *source) {
        Result<Entry> entry = Entry::from_scope(value);
        if (!entry)
          return Error{"error deserializing scope: " + entry.error()};
        target->push_back(std::move(entry).value());
      }
    }
  }
  TypedScopes<Entry> scopes{std::move(allow), std::move(deny)};
  cache.emplace(std::string(plugin), scopes);
  return scopes;
}

}  // namespace shell::permissions
