#include "base/json_expression.h"

namespace shell {

// The JSON text goes inside a single-quoted string literal, where only the backslash, the quote
// itself and line breaks are special. JSON escapes every control character inside its strings,
// but a text may hold line breaks between its tokens, which stay whitespace for JSON.parse.
std::string json_parse_expression(std::string_view json_text) {
  std::string expression = "JSON.parse('";
  expression.reserve(json_text.size() + json_text.size() / 8 + 16);
  for (char c : json_text) {
    if (c == '\n') {
      expression += "\\n";
      continue;
    }
    if (c == '\r') {
      expression += "\\r";
      continue;
    }
    if (c == '\\' || c == '\'')
      expression.push_back('\\');
    expression.push_back(c);
  }
  expression += "')";
  return expression;
}

bool json_may_name_proto(std::string_view json_text) {
  return json_text.find("\"__proto__\"") != std::string_view::npos ||
         json_text.find("\\u") != std::string_view::npos;
}

std::string json_value_expression(std::string_view json_text) {
  if (json_may_name_proto(json_text))
    return json_parse_expression(json_text);
  return std::string(json_text);
}

}  // namespace shell
