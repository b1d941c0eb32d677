// Placeholder until the embedded files land: every address gets a fixed start page.
#include "webview/page_request.h"

#include <string_view>

#include "webview/origin.h"

namespace shell {

SchemeReply serve_page_request(const AssetTable&, std::string_view) {
  constexpr std::string_view page =
      "<!DOCTYPE html><html><head><title>tarnivo</title></head>"
      "<body><h1>tarnivo</h1></body></html>";
  SchemeReply reply;
  reply.headers.add("Access-Control-Allow-Origin", std::string(kPageOrigin));
  reply.headers.add("Content-Type", "text/html");
  reply.body.assign(page.begin(), page.end());
  return reply;
}

}  // namespace shell
