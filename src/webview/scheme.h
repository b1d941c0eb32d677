#pragma once
// One request to one of the shell's URL schemes and its reply, as the platform layer hands
// them to portable handlers.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace shell {

using Bytes = std::vector<std::uint8_t>;

// Header fields in arrival order. Names compare without regard to ASCII case; a name may
// carry several values.
class Headers {
 public:
  void add(std::string name, std::string value);
  // The first value under the name, if any.
  std::optional<std::string_view> get(std::string_view name) const;
  const std::vector<std::pair<std::string, std::string>>& entries() const { return m_entries; }
  bool empty() const { return m_entries.empty(); }

 private:
  std::vector<std::pair<std::string, std::string>> m_entries;
};

// The largest request body the platform layer hands on; a larger body arrives cut to one byte
// over this size so that handlers can refuse it.
inline constexpr std::size_t kMaxRequestBody = 64 * 1024 * 1024;

// A header value that may travel as it is: each byte a tab or between space and "~".
bool is_printable_header(std::string_view value);

struct SchemeRequest {
  std::string method;
  std::string url;  // scheme form: shell://localhost/... or ipc://localhost/...
  Headers headers;
  Bytes body;
};

struct SchemeReply {
  int status = 200;
  Headers headers;
  Bytes body;
};

// Answers one request once, from any thread.
using SchemeReplySink = std::function<void(SchemeReply)>;

}  // namespace shell
