#include "webview/page_request.h"

#include <brotli/decode.h>

#include <array>
#include <memory>

#include "webview/asset_key.h"
#include "webview/content_type.h"
#include "webview/origin.h"

namespace shell {
namespace {

int hex_value(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

// The length of the valid UTF-8 sequence at `at`, or the negated length of the maximal
// prefix of one that is cut short or broken (at least one byte), so that each broken prefix
// becomes a single U+FFFD as the Unicode standard recommends.
int utf8_sequence(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80)
    return 1;
  int length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0)
      low = 0xA0;
    if (lead == 0xED)
      high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0)
      low = 0x90;
    if (lead == 0xF4)
      high = 0x8F;
  } else {
    return -1;
  }
  for (int i = 1; i < length; ++i) {
    if (at + i >= text.size())
      return -i;
    const unsigned char next = byte(at + i);
    if (next < low || next > high)
      return -i;
    low = 0x80;
    high = 0xBF;
  }
  return length;
}

std::size_t first_invalid_utf8(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    // Pages are mostly ASCII; skip it eight bytes at a time.
    while (at + 8 <= text.size()) {
      std::uint64_t word;
      __builtin_memcpy(&word, text.data() + at, 8);
      if (word & 0x8080808080808080ULL)
        break;
      at += 8;
    }
    if (at >= text.size())
      break;
    const int length = utf8_sequence(text, at);
    if (length < 0)
      return at;
    at += length;
  }
  return text.size();
}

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

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string to_utf8_lossy(std::string_view bytes) {
  std::size_t at = first_invalid_utf8(bytes);
  if (at == bytes.size())
    return std::string(bytes);
  std::string out(bytes.substr(0, at));
  while (at < bytes.size()) {
    const int length = utf8_sequence(bytes, at);
    if (length > 0) {
      out.append(bytes.substr(at, length));
      at += length;
    } else {
      out += "\xEF\xBF\xBD";
      at += -length;
    }
  }
  return out;
}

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

  std::string path = to_utf8_lossy(percent_decode(raw_path));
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

  if (key.ends_with(".html") && first_invalid_utf8(as_text(*bytes)) != bytes->size())
    *bytes = to_bytes(to_utf8_lossy(as_text(*bytes)));
  reply.status = 200;
  reply.headers.add("Access-Control-Allow-Origin", std::string(kPageOrigin));
  reply.headers.add("Content-Type", std::string(choose_content_type(path, *bytes)));
  reply.body = std::move(*bytes);
  return reply;
}

}  // namespace shell
