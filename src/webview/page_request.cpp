#include "webview/page_request.h"

#include <algorithm>
#include <array>
#include <memory>

#include "base/origin.h"
#include "base/text.h"
#include "webview/asset_key.h"
#include "webview/content_type.h"
#include "webview/embedded_file_stream.h"

namespace shell {
namespace {

// The path of step 6 and the four keys tried for it, in order.
struct Candidates {
  std::string path;
  std::array<std::string, 4> keys;
};

// For an address under the page origin.
Candidates candidates_of(std::string_view address) {
  address = address.substr(0, address.find_first_of("?#"));
  std::string_view raw_path = address.substr(kPageOrigin.size());
  if (raw_path.ends_with('/'))
    raw_path.remove_suffix(1);

  std::string path = utf8_lossy(percent_decode(raw_path));
  if (path.empty()) {
    path = "index.html";
  } else if (path.front() == '/') {
    path.erase(0, 1);
  }
  std::array<std::string, 4> keys = {path, path + ".html", path + "/index.html", "index.html"};
  for (std::string& key : keys)
    key = normalise_asset_key(key);
  return {std::move(path), std::move(keys)};
}

const EmbeddedAsset* find_asset(const AssetTable& assets, std::string_view key) {
  return assets.find ? assets.find(key) : nullptr;
}

bool is_large(const EmbeddedAsset& asset, const Streaming& streaming) {
  return asset.brotli.size() >= streaming.min_stored_size ||
         asset.decoded_size >= streaming.min_decoded_size;
}

bool streams(const EmbeddedAsset& asset, std::string_view key, const Streaming& streaming) {
  // A size beyond the limit can only come from a damaged table; the whole decode checks it.
  return is_large(asset, streaming) && asset.traits && asset.decoded_size <= kMaxEmbeddedFileSize &&
         (asset.traits->valid_utf8 || !key.ends_with(".html"));
}

std::optional<std::string_view> sniffed_type(const ByteTraits& traits) {
  if (traits.sniffed_type.empty())
    return std::nullopt;
  return traits.sniffed_type;
}

}  // namespace

std::optional<Bytes> decode_embedded_stream(std::span<const std::uint8_t> stream,
                                            std::size_t size_hint, std::size_t limit) {
  BrotliDecoderPtr decoder = make_brotli_decoder();
  if (!decoder)
    return std::nullopt;
  // The size hint makes the usual case a single pass into an exact buffer. It is trusted only
  // up to a first slice: a damaged table could claim any size, and an allocation the system
  // refuses ends the process, so memory has to follow what the stream really yields.
  constexpr std::size_t kFirstSlice = std::size_t{16} << 20;
  std::size_t initial = size_hint;
  if (initial == 0)
    initial = stream.size() < kFirstSlice / 4 ? stream.size() * 4 + 64 : kFirstSlice;
  Bytes out(std::min({initial, kFirstSlice, limit}));
  std::size_t available_in = stream.size();
  const std::uint8_t* next_in = stream.data();
  std::size_t produced = 0;
  for (;;) {
    std::size_t available_out = out.size() - produced;
    std::uint8_t* next_out = out.data() + produced;
    const BrotliDecoderResult result = BrotliDecoderDecompressStream(
        decoder.get(), &available_in, &next_in, &available_out, &next_out, nullptr);
    produced = static_cast<std::size_t>(next_out - out.data());
    if (result == BROTLI_DECODER_RESULT_SUCCESS)
      break;
    if (result != BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT)
      return std::nullopt;  // an error, or a stream cut short
    if (out.size() >= limit)
      return std::nullopt;  // a damaged stream that would not stop growing
    // Doubling, written so that it can neither overflow nor pass the limit.
    out.resize(out.size() + std::min(out.size() + 64, limit - out.size()));
  }
  if (available_in != 0)
    return std::nullopt;  // bytes after the end of the stream
  out.resize(produced);
  return out;
}

std::optional<Bytes> lookup_embedded_file(const AssetTable& assets, std::string_view key) {
  const EmbeddedAsset* asset = find_asset(assets, key);
  if (!asset)
    return std::nullopt;
  return decode_embedded_stream(asset->brotli, asset->decoded_size, kMaxEmbeddedFileSize);
}

SchemeReply serve_page_request(const AssetTable& assets, std::string_view address,
                               const Streaming& streaming) {
  // WebKit calls the scheme's handler for every host of the scheme. Only the page origin is
  // the shell's: any other host is a different origin, and serving the start page there would
  // give a page that is not local the shell's own front end.
  if (!is_page_address(address)) {
    SchemeReply reply;
    reply.status = 404;
    // Without a type WebKit would take the reply for a download rather than an empty page.
    reply.headers.add("Content-Type", "text/plain");
    return reply;
  }
  const Candidates candidates = candidates_of(address);
  std::optional<Bytes> bytes;
  const EmbeddedAsset* streamed = nullptr;
  std::string_view key;
  for (const std::string& candidate : candidates.keys) {
    key = candidate;
    const EmbeddedAsset* asset = find_asset(assets, key);
    if (!asset)
      continue;
    if (streams(*asset, key, streaming)) {
      streamed = asset;
      break;
    }
    bytes = decode_embedded_stream(asset->brotli, asset->decoded_size, kMaxEmbeddedFileSize);
    if (bytes)
      break;
  }

  SchemeReply reply;
  if (!bytes && !streamed) {
    reply.status = 500;
    reply.headers.add("Content-Type", "text/plain");
    reply.headers.add("Access-Control-Allow-Origin", std::string(kPageOrigin));
    reply.body = to_bytes("asset not found: " + candidates.path);
    return reply;
  }

  reply.status = 200;
  reply.headers.add("Access-Control-Allow-Origin", std::string(kPageOrigin));
  if (streamed) {
    // Typed from what the build sniffed in the whole file: nothing is decoded before the reply.
    reply.headers.add("Content-Type", std::string(choose_content_type(
                                          candidates.path, sniffed_type(*streamed->traits))));
    reply.body_stream =
        std::make_shared<EmbeddedFileStream>(streamed->brotli, streamed->decoded_size);
    return reply;
  }
  if (key.ends_with(".html") && !is_valid_utf8(as_text(*bytes)))
    *bytes = to_bytes(utf8_lossy(as_text(*bytes)));
  reply.headers.add("Content-Type", std::string(choose_content_type(candidates.path, *bytes)));
  reply.body = std::move(*bytes);
  return reply;
}

bool page_request_is_quick(const AssetTable& assets, std::string_view address,
                           const Streaming& streaming) {
  if (!is_page_address(address))
    return true;
  for (const std::string& key : candidates_of(address).keys)
    if (const EmbeddedAsset* asset = find_asset(assets, key))
      return !is_large(*asset, streaming) || streams(*asset, key, streaming);
  return true;
}

}  // namespace shell
