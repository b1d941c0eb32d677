#pragma once
// Serving the embedded front-end files under the page origin.

#include <optional>
#include <string>
#include <string_view>

#include "context/asset_table.h"
#include "webview/scheme.h"

namespace shell {

// The whole handling of one request to the page origin, given its full address.
SchemeReply serve_page_request(const AssetTable& assets, std::string_view address);

// The decoded bytes of the file stored exactly under the key; nothing when the key is absent
// or its stream does not decode. Every call decodes anew into a buffer of its own.
std::optional<Bytes> lookup_embedded_file(const AssetTable& assets, std::string_view key);

// Each "%" with two hexadecimal digits becomes that byte; any other "%" stays as it is.
std::string percent_decode(std::string_view text);

// The bytes read as UTF-8, each maximal invalid sequence replaced by U+FFFD.
std::string to_utf8_lossy(std::string_view bytes);

}  // namespace shell
