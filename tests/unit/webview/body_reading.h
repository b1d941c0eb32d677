#pragma once
// Reading a reply's body stream the way the platform does, in pieces of a chosen size.

#include <optional>
#include <string>

#include "webview/scheme.h"

namespace shell {

struct DrainedBody {
  std::string bytes;
  std::optional<std::string> error;  // the read that failed, if one did
};

// Reads until the end (a read of 0) or the first error, `piece` bytes at a time. A read that
// claims more bytes than it was given room for is a fault of its own.
inline DrainedBody drain(BodyStream& body, std::size_t piece) {
  DrainedBody drained;
  std::string buffer(piece, '\0');
  for (;;) {
    auto read = body.read({reinterpret_cast<std::uint8_t*>(buffer.data()), buffer.size()});
    if (!read) {
      drained.error = read.error();
      return drained;
    }
    if (*read > piece)
      drained.error = "a read claimed more bytes than it had room for";
    if (*read == 0 || *read > piece)
      return drained;
    drained.bytes.append(buffer, 0, *read);
  }
}

}  // namespace shell
