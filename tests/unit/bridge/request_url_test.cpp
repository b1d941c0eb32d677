/*
 * Tests the helpers that read request URLs. parse_origin_url with is_local_origin decides whether
 * an Origin names the app's own page, command_from_url takes the command from a URL path, and
 * utf8_lossy repairs broken byte strings. Each test runs a table of inputs through one helper and
 * prints the input that fails.
 */
#include "bridge/request_url.h"

#include <gtest/gtest.h>

#include "base/text.h"

namespace shell {
namespace {

// Only the shell scheme with the host exactly localhost and no port counts as local. The case of
// the scheme is ignored, but the case of the host and escapes in it are not. Look-alike hosts,
// userinfo tricks, other ports and other schemes are refused.
TEST(RequestUrlTest, OnlyThePageOriginIsLocal) {
  struct Case {
    const char* origin;
    bool local;
  } cases[] = {
      {"shell://localhost", true},
      {"shell://localhost/index.html", true},
      {"shell://localhost?x#y", true},
      {"SHELL://localhost", true},
      // Every "*.localhost" name is a loopback server here, never the shell.
      {"http://shell.localhost", false},
      {"http://shell.localhost:8080/x", false},
      {"https://SHELL.localhost/", false},
      {"http://shell%2Elocalhost", false},
      {"http://user@shell.localhost", false},
      {"http://localhost", false},
      {"http://ipc.localhost", false},
      // The custom scheme's hosts are compared as WebKit hands them over.
      {"shell://LOCALHOST", false},
      {"shell://loc%61lhost", false},
      {"shell://user@localhost", true},  // an origin has no user part
      {"shell://localhost:80", false},
      {"http://shell.localhost.evil.com", false},
      {"http://evil.com/shell.localhost", false},
      {"http://evil.com\\@shell.localhost", false},
      {"http://shell.localhost@evil.com", false},
      {"https://shell.evil.com", false},
      {"shell://localhost.evil", false},
      {"shell://localhost:8080", false},
      {"shell://evil/localhost", false},
      {"ipc://localhost", false},
      {"ftp://shell.localhost", false},
      {"data:text/html,shell.localhost", false},
      {"file://", false},
      {"file:///shell.localhost", false},
  };
  for (const auto& c : cases) {
    auto url = parse_origin_url(c.origin);
    // Every case must parse first, so a wrong result below comes from the locality check and never
    // from a parse failure.
    ASSERT_TRUE(url) << c.origin;
    EXPECT_EQ(is_local_origin(*url), c.local) << c.origin;
  }
}

// The "null" origin, a missing scheme or host, a port above the 16-bit range or one holding a
// letter, a space, and a bare host name with no scheme all fail to parse.
TEST(RequestUrlTest, TextsThatAreNotUrlsAreRefused) {
  for (const char* text : {"null", "", "://x", "1http://a", "http://", "http://a:99999",
                           "http://a:8o", "http://a b", "shell.localhost"})
    EXPECT_FALSE(parse_origin_url(text)) << text;
}

// The command is the URL path without its leading slash, percent-decoded, with the query and
// fragment dropped. Incomplete escapes such as "%" or "%4" stay literal, and an encoded slash
// becomes a real one.
TEST(RequestUrlTest, CommandIsTheDecodedPath) {
  struct Case {
    const char* url;
    const char* command;
  } cases[] = {
      {"ipc://localhost/plugin%3Aopener%7Copen_url", "plugin:opener|open_url"},
      {"ipc://localhost/greet?x=%41#frag", "greet"},
      {"ipc://localhost/", ""},
      {"ipc://localhost", ""},
      {"ipc://localhost/%E2%9C%93", "\xE2\x9C\x93"},
      {"ipc://localhost/%", "%"},
      {"ipc://localhost/%4", "%4"},
      {"ipc://localhost/a%2Fb/c", "a/b/c"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(command_from_url(c.url), c.command) << c.url;
}

// A lone bad byte becomes one replacement character, and a truncated sequence becomes one in all.
// A surrogate or an overlong encoding becomes one per byte: three and two here. A valid four-byte
// sequence passes unchanged.
TEST(RequestUrlTest, BrokenUtf8BecomesReplacementCharacters) {
  struct Case {
    std::string in;
    std::string out;
  } cases[] = {
      {"a\xFF"
       "b",
       "a\xEF\xBF\xBD"
       "b"},
      {"\xE2\x9C", "\xEF\xBF\xBD"},  // cut sequence: one replacement
      {"\xE2\x9C"
       "a",
       "\xEF\xBF\xBD"
       "a"},
      {"\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // surrogate
      {"\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},                  // overlong
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(utf8_lossy(c.in), c.out);
}

}  // namespace
}  // namespace shell
