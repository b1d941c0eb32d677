// Feeds arbitrary addresses to the page-request handler over the fixture table. Any crash,
// sanitizer report or broken reply shape is a fault: a page may send anything.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "base/origin.h"
#include "webview/page_request.h"

namespace shell {
AssetTable fixture_asset_table();
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const shell::AssetTable table = shell::fixture_asset_table();
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  // Half the inputs under the page origin, so that paths are exercised and not only the
  // refusal of other addresses.
  const std::string address =
      size % 2 ? std::string(shell::kPageOrigin) + std::string(input) : std::string(input);
  // Every other input streams whatever file it finds, and the stream is read to its end.
  const shell::Streaming streaming = size % 4 < 2 ? shell::Streaming{} : shell::Streaming{0, 0};
  const shell::SchemeReply reply = shell::serve_page_request(table, address, streaming);
  const bool served = reply.status == 200 && reply.headers.entries().size() == 2;
  const bool refused = reply.status == 404 && reply.headers.entries().size() == 1 &&
                       reply.body.empty() && !reply.body_stream;
  if (shell::is_page_address(address) ? !served : !refused)
    std::abort();
  if (reply.body_stream) {
    std::uint8_t chunk[7];
    std::uint64_t read = 0;
    for (;;) {
      auto got = reply.body_stream->read(chunk);
      if (!got)
        std::abort();  // the fixture's streams are sound
      if (*got == 0)
        break;
      read += *got;
    }
    if (read != reply.body_stream->size())
      std::abort();
  }
  return 0;
}
