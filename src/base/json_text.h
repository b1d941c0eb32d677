#pragma once
// JSON text out of the shell: every value a page or a script receives is written here, without
// the general serialiser's per-character work, in exactly the serialiser's form.

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "base/bytes.h"

namespace shell {

// The JSON text of `value`: the same bytes as value.dump() without indentation, with
// non-ASCII characters kept and bytes that are not UTF-8 written as U+FFFD.
std::string json_text(const nlohmann::json& value);
// The same for a string, without making a JSON value of it first.
std::string json_string_text(std::string_view text);
// The same text appended to `out`.
void append_json(const nlohmann::json& value, std::string& out);
void append_json(const nlohmann::json& value, Bytes& out);

// About how long the JSON text of `value` is; counting stops once it passes `stop_at`, so a
// caller that only asks whether a value is large pays for no more than that.
std::size_t json_size_estimate(const nlohmann::json& value, std::size_t stop_at = SIZE_MAX);

}  // namespace shell
