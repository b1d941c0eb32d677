// Script expressions of JSON texts, for the scripts the shell runs in a page.

#pragma once

#include <string>
#include <string_view>

namespace shell {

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
