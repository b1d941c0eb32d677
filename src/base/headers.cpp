/*
 * Compares header names by folding only ASCII letters and checks header values for printable
 * bytes. Headers keeps its fields as an ordered list of name and value pairs that get() searches
 * linearly.
 */
#include "base/headers.h"

#include <algorithm>

namespace shell {

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
  // Only A to Z fold; bytes above 0x7F compare exactly.
  auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; };
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [&](char x, char y) { return lower(x) == lower(y); });
}

bool is_printable_header(std::string_view value) {
  for (char c : value) {
    auto byte = static_cast<unsigned char>(c);
    if (byte != '\t' && (byte < 0x20 || byte > 0x7E))
      return false;
  }
  return true;
}

void Headers::add(std::string name, std::string value) {
  m_entries.emplace_back(std::move(name), std::move(value));
}

std::optional<std::string_view> Headers::get(std::string_view name) const {
  // The scan runs in arrival order, so with duplicate names the first one added wins.
  for (const auto& [key, value] : m_entries)
    if (equal_ignoring_ascii_case(key, name))
      return value;
  return std::nullopt;
}

}  // namespace shell
