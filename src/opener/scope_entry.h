#pragma once
// The opener's scope entries and the glob that URL entries carry.

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/result.h"

namespace shell::opener {

// A compiled URL glob. It matches a text as a whole and case-sensitively; `*` matches any run
// of characters, separators included, `?` one character and `[...]` (or `[!...]`) one
// character of a set. A "/" in the pattern also matches "\", so that a scope written with
// forward slashes holds for URLs that a page writes with backslashes.
class UrlGlob {
 public:
  static Result<UrlGlob> compile(std::string_view pattern);

  bool matches(std::string_view text) const;
  const std::string& pattern() const { return m_pattern; }

 private:
  struct Range {
    char32_t first;
    char32_t last;
  };
  enum class Kind { Literal, Separator, AnyChar, AnyRun, Set };
  struct Token {
    Kind kind = Kind::Literal;
    char32_t literal = 0;
    bool negated = false;
    std::vector<Range> ranges;
  };

  bool token_matches(const Token& token, char32_t c) const;

  std::string m_pattern;
  std::vector<Token> m_tokens;
};

// Which "with" an entry holds for: only calls without one, every call or none, or calls that
// name exactly this program.
struct NoProgram {};
struct EveryProgram {
  bool value;
};
struct NamedProgram {
  std::string name;
};
using AppCondition = std::variant<NoProgram, EveryProgram, NamedProgram>;

bool app_condition_holds(const AppCondition& condition, const std::optional<std::string>& with);

struct UrlScope {
  UrlGlob url;
  AppCondition app;
};
struct PathScope {
  std::string path;
  AppCondition app;
};

// One entry of the "opener" scope, converted from its JSON form
// {"url": glob, "app"?: ...} or {"path": text, "app"?: ...}.
struct OpenerScopeEntry {
  std::variant<UrlScope, PathScope> target;

  static Result<OpenerScopeEntry> from_scope(const nlohmann::json& value);

  // Path entries never hold for a URL.
  bool holds_for_url(std::string_view url, const std::optional<std::string>& with) const;
};

}  // namespace shell::opener
