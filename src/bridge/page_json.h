#pragma once
// JSON text from pages: parsed with a fast validating parser, while every outcome a page can
// see (values, number types, error texts) stays exactly nlohmann's.

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string_view>

#include "base/result.h"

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

}  // namespace shell
