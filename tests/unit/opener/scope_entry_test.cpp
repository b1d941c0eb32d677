/*
 * Tests UrlGlob, a whole-text, case-sensitive pattern with `*`, `?` and bracket sets, and
 * OpenerScopeEntry, which turns a scope JSON value into a URL or path entry with a program
 * condition. Each table case compiles or converts first and asserts success, so a match check
 * never runs on an error. Glob cases go through expect_matches, which compares one boolean per
 * pattern and text.
 */
#include "opener/scope_entry.h"

#include <gtest/gtest.h>

#include <span>

namespace shell::opener {
namespace {

// One table row: the pattern, the text it is tried against, and whether the whole text should
// match.
struct GlobCase {
  const char* pattern;
  const char* text;
  bool matches;
};

// ASSERT_TRUE returns from this helper on the first pattern that fails to compile, so the rows
// after it in the span are not checked.
void expect_matches(std::span<const GlobCase> cases) {
  for (const auto& c : cases) {
    Result<UrlGlob> glob = UrlGlob::compile(c.pattern);
    ASSERT_TRUE(glob) << c.pattern << ": " << glob.error();
    EXPECT_EQ(glob->matches(c.text), c.matches) << c.pattern << " against " << c.text;
  }
}

// A "/" in the pattern takes "/" or "\" in the text (the "\\\\" rows are two backslashes), but a
// "\" in the pattern takes only "\". `*` crosses separators and may be empty, `?` takes one
// character (the two-byte é counts as one), and `[]]` holds "]". The empty pattern matches only
// the empty text.
TEST(UrlGlobTest, MatchesWholeTextCaseSensitivelyWithSlashesForBothSeparators) {
  const GlobCase cases[] = {
      {"https://*", "https://example.test/a?b=c#d", true},
      {"https://*", "https://", true},
      {"https://*", "https:\\\\example.test", true},
      {"https://*", "https:/\\example.test", true},
      {"https://*", "HTTPS://example.test", false},
      {"https://*", " https://example.test", false},
      {"https://*", "https:/example.test", false},
      {"mailto:*", "mailto:", true},
      {"mailto:*", "mailto", false},
      {"http://*", "https://example.test", false},
      {"a*b*c", "a/x\\b/yc", true},
      {"a*b*c", "a/x\\b/ycd", false},
      {"*.test", "dir/host.test", true},
      {"a**b", "a//b", true},
      {"a?c", "abc", true},
      {"a?c",
       "a\xC3\xA9"
       "c",
       true},
      {"a?c", "ac", false},
      {"[ab]x", "bx", true},
      {"[!ab]x", "bx", false},
      {"[!ab]x", "cx", true},
      {"[a-c]", "b", true},
      {"[a-c]", "d", false},
      {"[]]", "]", true},
      {"a\\b", "a\\b", true},
      {"a\\b", "a/b", false},
      {"", "", true},
      {"", "x", false},
  };
  expect_matches(cases);
}

// Only well-formed UTF-8 is read as characters; every byte of anything else stands for itself,
// so a disguised "/" or letter matches neither the character nor a one-character "?".
TEST(UrlGlobTest, ReadsOnlyWellFormedUtf8AsCharacters) {
  const GlobCase cases[] = {
      // Overlong forms of "/" and "a".
      {"https://a.test/*", "https:\xC0\xAF/a.test/x", false},
      {"https://a.test/*",
       "https:/\xE0\x80\xAF"
       "a.test/x",
       false},
      {"https://a.test/*", "https://\xC1\xA1.test/x", false},
      {"a?c",
       "a\xC0\xAF"
       "c",
       false},
      {"a??c",
       "a\xC0\xAF"
       "c",
       true},
      // A surrogate and a code point past U+10FFFF: three and four stray bytes.
      {"a?c",
       "a\xED\xA0\x80"
       "c",
       false},
      {"a???c",
       "a\xED\xA0\x80"
       "c",
       true},
      {"a????c",
       "a\xF4\x90\x80\x80"
       "c",
       true},
      // A stray byte matches only the same byte, never U+FFFD or a set of characters.
      {"a\xEF\xBF\xBD"
       "c",
       "a\xFF"
       "c",
       false},
      {"a\xFF"
       "c",
       "a\xFF"
       "c",
       true},
      {"a[!b]c",
       "a\xFF"
       "c",
       true},
      {"a[\xC3\xA0-\xC3\xBF]c",
       "a\xC3"
       "c",
       false},
      // Cut short at the end.
      {"a*", "a\xE2\x82", true},
      {"a?", "a\xE2\x82", false},
  };
  expect_matches(cases);
}

// An unclosed set after plain text, a reversed range and a lone "[" are all refused, and each
// error message must quote the whole pattern.
TEST(UrlGlobTest, RefusesMalformedSets) {
  for (const char* pattern : {"https://[abc", "[z-a]", "["}) {
    Result<UrlGlob> glob = UrlGlob::compile(pattern);
    ASSERT_FALSE(glob) << pattern;
    EXPECT_NE(glob.error().find(pattern), std::string::npos) << glob.error();
  }
}

TEST(OpenerScopeEntryTest, ConvertsUrlAndPathEntriesWithTheirApplicationCondition) {
  using nlohmann::json;
  const std::optional<std::string> none;
  const std::optional<std::string> firefox = "firefox";
  struct Case {
    json value;
    bool holds_without_program;
    bool holds_for_firefox;
  };
  const Case cases[] = {
      {{{"url", "https://*"}}, true, false},
      {{{"url", "https://*"}, {"app", nullptr}}, true, false},
      {{{"url", "https://*"}, {"app", true}}, true, true},
      {{{"url", "https://*"}, {"app", false}}, false, false},
      {{{"url", "https://*"}, {"app", "firefox"}}, false, true},
      {{{"url", "https://*"}, {"app", "Firefox"}}, false, false},
      // A path entry never holds for a URL, whatever its program.
      {{{"path", "https://*"}, {"app", true}}, false, false},
  };
  for (const auto& c : cases) {
    Result<OpenerScopeEntry> entry = OpenerScopeEntry::from_scope(c.value);
    ASSERT_TRUE(entry) << c.value << ": " << entry.error();
    EXPECT_EQ(entry->holds_for_url("https://example.test", none), c.holds_without_program)
        << c.value;
    EXPECT_EQ(entry->holds_for_url("https://example.test", firefox), c.holds_for_firefox)
        << c.value;
    EXPECT_FALSE(entry->holds_for_url("ftp://example.test", none)) << c.value;
  }
}

// Refused: values that are not objects, an object with neither key, a url or path that is not a
// string, an app that is neither bool, string nor null, and a url whose glob does not compile.
TEST(OpenerScopeEntryTest, RefusesEntriesOfAnotherShape) {
  using nlohmann::json;
  const json values[] = {
      json(5),           json::array({"https://*"}),         json::object(),          {{"url", 5}},
      {{"path", false}}, {{"url", "https://*"}, {"app", 5}}, {{"url", "https://[*"}},
  };
  for (const auto& value : values)
    EXPECT_FALSE(OpenerScopeEntry::from_scope(value)) << value;
}

}  // namespace
}  // namespace shell::opener
