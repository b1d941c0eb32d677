#pragma once
// Serving the embedded front-end files under the page origin.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "context/asset_table.h"
#include "webview/scheme.h"

namespace shell {

// The whole handling of one request to the page scheme, given its full address. An address
// under any other host of the scheme gets 404 with an empty plain-text body.
SchemeReply serve_page_request(const AssetTable& assets, std::string_view address);

// The decoded bytes of the file stored exactly under the key; nothing when the key is absent
// or its stream does not decode. Every call decodes anew into a buffer of its own.
std::optional<Bytes> lookup_embedded_file(const AssetTable& assets, std::string_view key);

// One stored stream decoded into a buffer of its own; nothing when it fails to decode, has
// bytes after its end, or would decode to more than `limit` bytes. `size_hint` only sizes the
// first buffer.
std::optional<Bytes> decode_embedded_stream(std::span<const std::uint8_t> stream,
                                            std::size_t size_hint, std::size_t limit);

}  // namespace shell
