#pragma once
// Header fields of a request or a reply, as the shell's schemes carry them.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace shell {

// Header fields in arrival order. Names compare without regard to ASCII case; a name may
// carry several values.
class Headers {
 public:
  void add(std::string name, std::string value);
  // The first value under the name, if any.
  std::optional<std::string_view> get(std::string_view name) const;
  const std::vector<std::pair<std::string, std::string>>& entries() const { return m_entries; }
  bool empty() const { return m_entries.empty(); }
  void reserve(std::size_t count) { m_entries.reserve(count); }

 private:
  std::vector<std::pair<std::string, std::string>> m_entries;
};

// Header names and media types compare this way.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b);

// A header value that may travel as it is: each byte a tab or between space and "~".
bool is_printable_header(std::string_view value);

}  // namespace shell
