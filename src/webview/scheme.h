#pragma once
// One request to one of the shell's URL schemes and its reply, as the platform layer hands
// them to portable handlers.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "lib/result.h"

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

// A reply body made while the platform reads it, so that no whole copy of it is held. The
// platform announces its size before reading and reads it on one thread at a time.
class BodyStream {
 public:
  virtual ~BodyStream() = default;
  // The exact number of bytes the body has.
  virtual std::uint64_t size() const = 0;
  // Writes the next bytes to the start of `out` and gives their count, which is 0 only when
  // `out` is empty or every byte has been given. An error ends the body: the platform fails
  // the load rather than deliver fewer or more bytes than announced.
  virtual Result<std::size_t> read(std::span<std::uint8_t> out) = 0;

  using ReadDone = std::function<void(Result<std::size_t>)>;
  // The same read, its outcome handed to `done`: at once, or later from another thread, with
  // `out` kept valid and no other read made until then. Reads at once unless overridden.
  virtual void read_async(std::span<std::uint8_t> out, ReadDone done) { done(read(out)); }
};

struct SchemeReply {
  int status = 200;
  Headers headers;
  Bytes body;
  // When set, the body comes from here and `body` stays empty.
  std::shared_ptr<BodyStream> body_stream;
};

// Answers one request once, from any thread.
using SchemeReplySink = std::function<void(SchemeReply)>;

}  // namespace shell
