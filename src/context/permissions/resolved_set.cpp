/*
 * Answers permission questions for a command key. command_key builds the key, lookup_grants checks
 * the key's deny records before its allow records, and label_matches compares window, webview and
 * remote patterns. Both lookups take the set's mutex, so concurrent callers read under one lock.
 */
#include "context/permissions/resolved_set.h"

namespace shell::permissions {

// ("core:app", "version") gives "plugin:app|version" and ("fs", "read") gives "plugin:fs|read";
// only one leading "core:" is dropped.
std::string command_key(std::string_view plugin, std::string_view command) {
  if (plugin.starts_with("core:"))
    plugin.remove_prefix(5);
  std::string key = "plugin:";
  key.append(plugin).append("|").append(command);
  return key;
}

// '*' matches any run of characters, empty included, and every other character must match itself.
// For "ma*n" against "main": 'm' and 'a' match, the star is recorded, 'n' fails on 'i', the retry
// skips 'i', then 'n' matches, so the result is true.
bool label_matches(std::string_view pattern, std::string_view label) {
  // Iterative wildcard match with backtracking to the last `*`.
  std::size_t p = 0, l = 0, star = std::string_view::npos, resume = 0;
  while (l < label.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      star = p++;
      resume = l;
    } else if (p < pattern.size() && pattern[p] == label[l]) {
      ++p;
      ++l;
    } else if (star != std::string_view::npos) {
      p = star + 1;
      l = ++resume;
    } else {
      return false;
    }
  }
  // Trailing stars match the empty rest, so "main*" matches "main".
  while (p < pattern.size() && pattern[p] == '*')
    ++p;
  return p == pattern.size();
}

ResolvedPermissionSet::ResolvedPermissionSet(
    CommandMap allowed, CommandMap denied, std::map<std::uint64_t, ScopeLists> scopes_by_id,
    std::map<std::string, ScopeLists, std::less<>> scopes_by_plugin, bool covers_app_commands)
    : m_allowed(std::move(allowed)),
      m_denied(std::move(denied)),
      m_scopes_by_id(std::move(scopes_by_id)),
      m_scopes_by_plugin(std::move(scopes_by_plugin)),
      m_covers_app_commands(covers_app_commands) {}

namespace {

bool record_applies(const AllowedCommand& record, std::string_view window_label,
                    std::string_view webview_label, const PageOrigin& origin) {
  // A local page needs a local record; a remote page needs a remote record whose pattern matches
  // its URL.
  bool origin_ok = origin.kind == OriginKind::Local
                       ? record.origin_kind == OriginKind::Local
                       : record.origin_kind == OriginKind::Remote &&
                             label_matches(record.remote_pattern, origin.url);
  if (!origin_ok)
    return false;
  // Webview patterns are tried before window patterns. One match of either is enough, and a record
  // with neither list never applies.
  for (const auto& pattern : record.webview_patterns)
    if (label_matches(pattern, webview_label))
      return true;
  for (const auto& pattern : record.window_patterns)
    if (label_matches(pattern, window_label))
      return true;
  return false;
}

}  // namespace

std::optional<GrantRefs> ResolvedPermissionSet::lookup_grants(std::string_view key,
                                                              std::string_view window_label,
                                                              std::string_view webview_label,
                                                              const PageOrigin& origin) const {
  std::lock_guard lock(m_mutex);
  // Deny comes first: one applying deny record refuses the command however many allow records
  // apply.
  if (auto denied = m_denied.find(key); denied != m_denied.end())
    for (const auto& record : denied->second)
      if (record_applies(record, window_label, webview_label, origin))
        return std::nullopt;
  auto found = m_allowed.find(key);
  if (found == m_allowed.end())
    return std::nullopt;
  GrantRefs grants;
  for (const auto& record : found->second)
    if (record_applies(record, window_label, webview_label, origin))
      grants.push_back(&record);
  if (grants.empty())
    return std::nullopt;
  return grants;
}

std::optional<ScopeLists> ResolvedPermissionSet::scope_by_id(std::uint64_t id) const {
  std::lock_guard lock(m_mutex);
  auto found = m_scopes_by_id.find(id);
  if (found == m_scopes_by_id.end())
    return std::nullopt;
  // Returns a copy, so the caller keeps the lists after the lock is released.
  return found->second;
}

}  // namespace shell::permissions
