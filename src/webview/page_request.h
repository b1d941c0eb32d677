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

}  // namespace shell
