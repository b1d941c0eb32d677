#pragma once
// The output of a build-time generator: written whole or not at all, and replaced only when its
// text changes, so that unchanged inputs rebuild nothing.

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"

namespace shell::tool {

// Writes `content` to a file beside `path` and renames it over `path`, so that no reader sees
// half a file; the partial file is removed when writing fails.
[[nodiscard]] Result<void> write_file(const std::filesystem::path& path, std::string_view content);

// write_file() unless `path` already holds exactly `content`.
[[nodiscard]] Result<void> write_if_changed(const std::filesystem::path& path,
                                            std::string_view content);

// A C++ string literal holding `bytes` byte for byte. Everything outside printable ASCII, and
// "?" (which could start a trigraph), is written as a three-digit octal escape: unlike a hex
// escape it cannot swallow the character after it.
std::string cpp_literal(std::string_view bytes);

}  // namespace shell::tool
