#pragma once
// JSON text in and out of the bridge: page payloads are parsed with a fast validating parser
// and written back without the general serialiser's per-character work, while every text a
// page can see (parse errors, escapes, number forms) stays exactly nlohmann's.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "lib/result.h"
#include "webview/scheme.h"

namespace shell {

// JSON nested deeper than this is refused before it is parsed, so that no page can exhaust
// the stack of the code that later copies or writes the value.
inline constexpr std::size_t kMaxJsonDepth = 128;

// Parses JSON text from a page: the value, or the parser's description of the failure.
// `readable` is how many bytes from text.data() may be read, at least text.size(); when it
// leaves the fast parser's padding after the text, the text is parsed where it lies rather
// than copied first.
Result<nlohmann::json> parse_page_json(std::string_view text);
Result<nlohmann::json> parse_page_json(std::string_view text, std::size_t readable);

// The JSON text of `value`: the same bytes as value.dump() without indentation, with
// non-ASCII characters kept and bytes that are not UTF-8 written as U+FFFD.
std::string json_text(const nlohmann::json& value);
// The same text appended to `out`.
void append_json(const nlohmann::json& value, std::string& out);
void append_json(const nlohmann::json& value, Bytes& out);

// About how long the JSON text of `value` is; counting stops once it passes `stop_at`, so a
// caller that only asks whether a value is large pays for no more than that.
std::size_t json_size_estimate(const nlohmann::json& value, std::size_t stop_at = SIZE_MAX);

// A `JSON.parse('…')` expression of a JSON text, for a script the shell runs in a page.
std::string json_parse_expression(std::string_view json_text);

// Whether a JSON text, placed in a script as it stands, could hold a member named "__proto__":
// an object literal takes such a member as its prototype instead of an own member, where
// JSON.parse keeps it. Such a name is written either exactly "__proto__" or with a
// backslash-u escape of one of its letters, so every text holding either takes the slower
// form; so does a value of that text, which only costs time.
bool json_may_name_proto(std::string_view json_text);

// A script expression of the value of a JSON text: the text itself, which the page reads as a
// literal, or its JSON.parse form where a literal would not give the same value.
std::string json_value_expression(std::string_view json_text);

}  // namespace shell
