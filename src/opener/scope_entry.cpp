/*
 * Parses opener scope entries from JSON and decides whether a URL, opened with or without a named
 * program, falls within one. An entry is either a URL glob or a path, each paired with a condition
 * on the program; only URL entries can hold for a URL. Both the pattern and the tested text pass
 * through decode_utf8, so globs match code point by code point, and broken bytes stay distinct
 * from every real character. UrlGlob::compile turns a pattern into tokens once, and matches walks
 * those tokens against each URL.
 */
#include "opener/scope_entry.h"

#include "base/text.h"

namespace shell::opener {
namespace {

// Bytes that are not well-formed UTF-8 become code points past Unicode's range, so that they
// still match only themselves.
constexpr char32_t kStrayByteBase = 0x110000;

// One code point per output slot, so the output never has more slots than the text has bytes,
// which is why the reserve is exact at most.
std::vector<char32_t> decode_utf8(std::string_view text) {
  std::vector<char32_t> out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const Utf8Sequence sequence = read_utf8(text, i);
    if (sequence.valid) {
      out.push_back(sequence.code_point);
      i += sequence.length;
    } else {
      // Each byte of a broken sequence stands alone: an overlong "/" is two stray bytes, not
      // a separator.
      out.push_back(kStrayByteBase + static_cast<unsigned char>(text[i]));
      ++i;
    }
  }
  return out;
}

// A missing or null "app" holds only for calls with no program; a boolean holds for every program
// (true) or for none (false); a string holds only for that exact program name.
Result<AppCondition> read_app_condition(const nlohmann::json& entry) {
  auto found = entry.find("app");
  if (found == entry.end() || found->is_null())
    return AppCondition{NoProgram{}};
  if (found->is_boolean())
    return AppCondition{EveryProgram{found->get<bool>()}};
  if (found->is_string())
    return AppCondition{NamedProgram{found->get<std::string>()}};
  return Error{"\"app\" must be null, a boolean or a string"};
}

}  // namespace

// Example: "[!a-c]x" gives a negated Set token with the range a to c, then a Literal x.
Result<UrlGlob> UrlGlob::compile(std::string_view pattern) {
  UrlGlob glob;
  glob.m_pattern = std::string(pattern);
  std::vector<char32_t> chars = decode_utf8(pattern);
  for (std::size_t i = 0; i < chars.size(); ++i) {
    Token token;
    switch (chars[i]) {
      case U'*':
        // A run of stars means the same as one; keeping one keeps matching linear.
        if (!glob.m_tokens.empty() && glob.m_tokens.back().kind == Kind::AnyRun)
          continue;
        token.kind = Kind::AnyRun;
        break;
      case U'?':
        token.kind = Kind::AnyChar;
        break;
      case U'/':
        token.kind = Kind::Separator;
        break;
      case U'[': {
        token.kind = Kind::Set;
        std::size_t j = i + 1;
        if (j < chars.size() && chars[j] == U'!') {
          token.negated = true;
          ++j;
        }
        // A "]" right after the opening belongs to the set instead of closing it.
        bool first = true;
        // For "[]a]" the first "]" is taken as a member, then "a", and the last "]" closes the
        // set.
        while (j < chars.size() && (first || chars[j] != U']')) {
          first = false;
          // A "-" just before the closing "]" is a plain member: "[a-]" holds "a" and "-".
          if (j + 2 < chars.size() && chars[j + 1] == U'-' && chars[j + 2] != U']') {
            if (chars[j + 2] < chars[j])
              return Error{"invalid glob `" + glob.m_pattern + "`: reversed range in `[...]`"};
            token.ranges.push_back({chars[j], chars[j + 2]});
            j += 3;
          } else {
            token.ranges.push_back({chars[j], chars[j]});
            ++j;
          }
        }
        // Reaching the end of the pattern means no "]" closed the set; i then jumps to that "]".
        if (j >= chars.size())
          return Error{"invalid glob `" + glob.m_pattern + "`: unclosed `[`"};
        i = j;
        break;
      }
      default:
        token.literal = chars[i];
        break;
    }
    glob.m_tokens.push_back(std::move(token));
  }
  return glob;
}

// AnyRun answers false here because matches handles stars itself and never asks this method about
// them.
bool UrlGlob::token_matches(const Token& token, char32_t c) const {
  switch (token.kind) {
    case Kind::Literal:
      return c == token.literal;
    case Kind::Separator:
      // A "/" in the pattern also accepts a backslash in the text.
      return c == U'/' || c == U'\\';
    case Kind::AnyChar:
      return true;
    case Kind::Set: {
      bool in = false;
      for (const Range& range : token.ranges)
        in = in || (range.first <= c && c <= range.last);
      return in != token.negated;
    }
    case Kind::AnyRun:
      break;
  }
  return false;
}

bool UrlGlob::matches(std::string_view text) const {
  // Every token but `*` takes exactly one character, so backtracking to the latest `*` alone
  // finds a match whenever one exists.
  std::vector<char32_t> chars = decode_utf8(text);
  // Worked example with pattern "a*b" and text "axb": "a" matches; the star records star=1 and
  // resume=1; "b" fails against "x", so the text restarts at c=2 after the star; "b" then matches,
  // and t reaches the end.
  std::size_t t = 0, c = 0;
  std::size_t star = m_tokens.size(), resume = 0;
  while (c < chars.size()) {
    if (t < m_tokens.size() && m_tokens[t].kind == Kind::AnyRun) {
      star = t++;
      resume = c;
    } else if (t < m_tokens.size() && token_matches(m_tokens[t], chars[c])) {
      ++t;
      ++c;
    } else if (star != m_tokens.size()) {
      t = star + 1;
      c = ++resume;
    } else {
      return false;
    }
  }
  // Stars left over at the end match an empty rest, so "a*" matches "a".
  while (t < m_tokens.size() && m_tokens[t].kind == Kind::AnyRun)
    ++t;
  return t == m_tokens.size();
}

// NoProgram needs `with` empty; NamedProgram needs an exact, case-sensitive equal name.
bool app_condition_holds(const AppCondition& condition, const std::optional<std::string>& with) {
  if (std::holds_alternative<NoProgram>(condition))
    return !with.has_value();
  if (const auto* every = std::get_if<EveryProgram>(&condition))
    return every->value;
  return with.has_value() && *with == std::get<NamedProgram>(condition).name;
}

Result<OpenerScopeEntry> OpenerScopeEntry::from_scope(const nlohmann::json& value) {
  if (!value.is_object())
    return Error{"a scope entry must be an object"};
  Result<AppCondition> app = read_app_condition(value);
  if (!app)
    return Error{app.error()};
  // "url" is checked before "path", so an entry that has both keys is read as a URL entry.
  if (auto url = value.find("url"); url != value.end()) {
    if (!url->is_string())
      return Error{"\"url\" must be a string"};
    Result<UrlGlob> glob = UrlGlob::compile(url->get_ref<const std::string&>());
    if (!glob)
      return Error{glob.error()};
    return OpenerScopeEntry{UrlScope{std::move(glob).value(), std::move(app).value()}};
  }
  if (auto path = value.find("path"); path != value.end()) {
    if (!path->is_string())
      return Error{"\"path\" must be a string"};
    return OpenerScopeEntry{PathScope{path->get<std::string>(), std::move(app).value()}};
  }
  return Error{"a scope entry needs a \"url\" or a \"path\""};
}

// A path entry never holds here, whatever the URL.
bool OpenerScopeEntry::holds_for_url(std::string_view url,
                                     const std::optional<std::string>& with) const {
  const auto* scope = std::get_if<UrlScope>(&target);
  return scope && scope->url.matches(url) && app_condition_holds(scope->app, with);
}

}  // namespace shell::opener
