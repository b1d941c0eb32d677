#pragma once
// Serving the embedded front-end files under the page origin.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "context/asset_table.h"
#include "webview/scheme.h"

namespace shell {

// Which files are left to decode while the platform reads them, instead of before the reply.
struct Streaming {
  // A file is streamed when its stored stream is at least `min_stored_size` bytes long or it
  // decodes to at least `min_decoded_size` bytes. Pages whose bytes are not valid UTF-8 never
  // are: replacing their invalid sequences changes their length, which is sent first.
  std::size_t min_stored_size = SIZE_MAX;
  std::size_t min_decoded_size = SIZE_MAX;
};

// The shell's choice: small files are decoded at once, which costs less than a stream.
inline constexpr Streaming kStreamLargeFiles{64 * 1024, 1024 * 1024};

// The whole handling of one request to the page scheme, given its full address. An address
// under any other host of the scheme gets 404 with an empty plain-text body. A file that
// `streaming` picks, among those whose table entry carries the build's byte traits, is
// answered at once with a body stream of the table's decoded size, typed from the traits. Its
// stream is not tried first: damage fails the transfer where it shows, instead of passing on
// to the next candidate as a file decoded whole does.
SchemeReply serve_page_request(const AssetTable& assets, std::string_view address,
                               const Streaming& streaming = {});

// Whether serve_page_request can answer the address at once without much work: its file is
// small or streamed. False for a large file that has to be decoded whole first.
bool page_request_is_quick(const AssetTable& assets, std::string_view address,
                           const Streaming& streaming);

// The decoded bytes of the file stored exactly under the key; nothing when the key is absent
// or its stream does not decode. Every call decodes anew into a buffer of its own.
std::optional<Bytes> lookup_embedded_file(const AssetTable& assets, std::string_view key);

// One stored stream decoded into a buffer of its own; nothing when it fails to decode, has
// bytes after its end, or would decode to more than `limit` bytes. `size_hint` only sizes the
// first buffer.
std::optional<Bytes> decode_embedded_stream(std::span<const std::uint8_t> stream,
                                            std::size_t size_hint, std::size_t limit);

}  // namespace shell
