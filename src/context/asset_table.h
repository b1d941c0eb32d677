#pragma once
// The embedded front-end files as the build compiled them in: a perfect-hash table from URL
// path to one Brotli stream, and the stored script digests (never sent).

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// The largest file the shell will decode (the biggest real one is a 9 MB script bundle). It
// keeps a damaged table from making one request claim unbounded memory.
inline constexpr std::size_t kMaxEmbeddedFileSize = std::size_t{256} << 20;

// What the build found in a file's decoded bytes, so that it can be typed and served without
// decoding it first.
struct ByteTraits {
  bool valid_utf8 = false;
  // The type the content sniffer gives for the bytes; empty when no signature matches.
  std::string_view sniffed_type;
};

struct EmbeddedAsset {
  std::string_view key;
  std::span<const std::uint8_t> brotli;
  // The decoded length as the build measured it. A file decoded whole trusts it only as a
  // hint for sizing its buffer; a streamed file announces it as its length, and its stream
  // must then yield exactly that many bytes or the transfer fails.
  std::size_t decoded_size = 0;
  // Tables the embedder writes carry them; a file without them is always decoded whole.
  std::optional<ByteTraits> traits;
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
