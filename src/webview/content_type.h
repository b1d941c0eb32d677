#pragma once
// The content type of a served file: by its leading bytes first, then by the extension of
// the requested path.

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace shell {

// The kind the leading bytes announce, first matching signature wins; nothing when no
// signature matches (plain text, scripts, JSON, glTF).
std::optional<std::string_view> sniff_content_type(std::span<const std::uint8_t> bytes);

// A path ending in ".svg" is typed by its extension alone; otherwise a sniffed type other
// than "text/plain" wins; otherwise the extension table, with "text/html" for anything else.
std::string_view choose_content_type(std::string_view path, std::span<const std::uint8_t> bytes);

// The same choice for a file whose bytes were sniffed before (at build time): `sniffed` is what
// sniff_content_type gave for them.
std::string_view choose_content_type(std::string_view path,
                                     std::optional<std::string_view> sniffed);

}  // namespace shell
