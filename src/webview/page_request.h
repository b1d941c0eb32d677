#pragma once
// Serving the embedded front-end files under the page origin.

#include <string_view>

#include "context/asset_table.h"
#include "webview/scheme.h"

namespace shell {

// The whole handling of one request to the page origin, given its full address.
SchemeReply serve_page_request(const AssetTable& assets, std::string_view address);

}  // namespace shell
