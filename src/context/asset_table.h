#pragma once
// The embedded front-end files as the build compiled them in: a perfect-hash table from URL
// path to one Brotli stream, and the stored script digests (never sent).

#include <cstdint>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

struct EmbeddedAsset {
  std::string_view key;
  std::span<const std::uint8_t> brotli;
};

struct AssetTable {
  // Exact, byte-for-byte lookup; nullptr when the key is absent.
  const EmbeddedAsset* (*find)(std::string_view key) = nullptr;
  std::vector<std::string> script_digests;
  std::map<std::string, std::vector<std::string>> page_digests;
};

}  // namespace shell

namespace shell {

// The table the build compiled in from the front-end folder.
AssetTable embedded_asset_table();

}  // namespace shell
