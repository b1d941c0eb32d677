#pragma once
// The embedded front-end files as the build compiled them in: a perfect-hash table from URL
// path to one Brotli stream, and the stored script digests (never sent).

#include <cstddef>
#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// The largest file the shell will decode (the biggest real one is a 9 MB script bundle). It
// keeps a damaged table from making one request claim unbounded memory.
inline constexpr std::size_t kMaxEmbeddedFileSize = std::size_t{256} << 20;

struct EmbeddedAsset {
  std::string_view key;
  std::span<const std::uint8_t> brotli;
  // The decoded length as the build measured it; only a hint for sizing the output buffer,
  // the stream itself stays the authority.
  std::size_t decoded_size = 0;
};

struct AssetTable {
  // Exact, byte-for-byte lookup with one probe; nullptr when the key is absent.
  const EmbeddedAsset* (*find)(std::string_view key) = nullptr;
  // "'sha256-<base64>'" for every JavaScript file, in key order.
  std::vector<std::string> script_digests;
  // Page path to further digests; the build leaves it empty.
  std::map<std::string, std::vector<std::string>> page_digests;
};

// The table the build compiled in from the front-end folder.
AssetTable embedded_asset_table();

}  // namespace shell
