#pragma once
// Embedded files made by hand for the serving tests: Brotli streams of chosen texts, and the
// lookup of a table over a fixed array of entries.

#include <brotli/encode.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "context/asset_table.h"

namespace shell {

// One Brotli stream of the text; a small window makes a long text come out a window at a time.
inline std::string brotli_stream(std::string_view text, int window_bits = 22) {
  std::string out(BrotliEncoderMaxCompressedSize(text.size()) + 16, '\0');
  std::size_t size = out.size();
  BrotliEncoderCompress(5, window_bits, BROTLI_MODE_GENERIC, text.size(),
                        reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                        reinterpret_cast<std::uint8_t*>(out.data()));
  out.resize(size);
  return out;
}

inline std::span<const std::uint8_t> span_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

template <std::size_t N>
const EmbeddedAsset* find_in(const EmbeddedAsset (&assets)[N], std::string_view key) {
  for (const EmbeddedAsset& asset : assets)
    if (asset.key == key)
      return &asset;
  return nullptr;
}

}  // namespace shell
