#include "webview/page_request.h"

#include <brotli/decode.h>

#include <array>
#include <memory>

#include "lib/text.h"
#include "webview/asset_key.h"
#include "webview/content_type.h"
#include "webview/origin.h"

namespace shell {
namespace {

std::string_view as_text(const Bytes& bytes) {
  return {reinterpret_cast<const char*>(bytes.data()), bytes.size()};
}

Bytes to_bytes(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

struct DecoderDeleter {
  void operator()(BrotliDecoderState* state) const { BrotliDecoderDestroyInstance(state); }
};

}  // namespace

std::optional<Bytes> lookup_embedded_file(const AssetTable& assets, std::string_view key) {
  if (!assets.find)
    return std::nullopt;
  const EmbeddedAsset* asset = assets.find(key);
  if (!asset)
    return std::nullopt;

  std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder)
    return std::nullopt;
  // The size hint makes the usual case a single pass into an exact buffer; a wrong hint only
  // costs growth, because the stream decides where the file ends.
  Bytes out(asset->decoded_size > 0 ? asset->decoded_size : asset->brotli.size() * 4 + 64);
  std::size_t available_in = asset->brotli.size();
  const std::uint8_t* next_in = asset->brotli.data();
  std::size_t produced = 0;
  for (;;) {
    if (produced == out.size())
      out.resize(out.size() * 2 + 64);
    std::size_t available_out = out.size() - produced;
    std::uint8_t* next_out = out.data() + produced;
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    produced = static_cast<std::size_t>(next_out - out.data());
    if (result == BROTLI_DECODER_RESULT_SUCCESS)
      break;
    if (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT)
      continue;
    return std::nullopt;  // an error, or a stream cut short
  }
  if (available_in != 0)
    return std::nullopt;  // bytes after the end of the stream
  out.resize(produced);
  return out;
}

SchemeReply serve_page_request(const AssetTable& assets, std::string_view address) {
  address = address.substr(0, address.find_first_of("?#"));
  std::string_view raw_path =
      address.starts_with(kPageOrigin) ? address.substr(kPageOrigin.size()) : std::string_view{};
  if (raw_path.ends_with('/'))
    raw_path.remove_suffix(1);

  std::string path = utf8_lossy(percent_decode(raw_path));
  if (path.empty()) {
    path = "index.html";
  } else if (path.front() == '/') {
    path.erase(0, 1);
  }

  const std::array<std::string, 4> candidates = {path, path + ".html", path + "/index.html",
                                                 "index.html"};
  std::optional<Bytes> bytes;
  std::string key;
  for (const std::string& candidate : candidates) {
    key = normalise_asset_key(candidate);
    bytes = lookup_embedded_file(assets, key);
    if (bytes)
      break;
  }

  SchemeReply reply;
  if (!bytes) {
    reply.status = 500;
    reply.headers.add("Content-Type", "text/plain");
    reply.headers.add("Access-Control-Allow-Origin", std::string(kPageOrigin));
    reply.body = to_bytes("asset not found: " + path);
    return reply;
  }

  if (key.ends_with(".html") && !is_valid_utf8(as_text(*bytes)))
    *bytes = to_bytes(utf8_lossy(as_text(*bytes)));
  reply.status = 200;
  reply.headers.add("Access-Control-Allow-Origin", std::string(kPageOrigin));
  reply.headers.add("Content-Type", std::string(choose_content_type(path, *bytes)));
  reply.body = std::move(*bytes);
  return reply;
}

}  // namespace shell
