// The embedded-file table of tarnivo_damaged_test: a sound start page and large scripts whose
// streams are damaged, each announced with the length the table claims.
//   /sound.js    a sound stream
//   /cut.js      the first half of the stream
//   /longer.js   the stream, announced 100,000 bytes longer than it decodes to
//   /shorter.js  the stream, announced 100,000 bytes shorter than it decodes to

#include <cstdint>
#include <string>

#include "context/asset_table.h"
#include "unit/webview/handmade_table.h"

namespace shell {
namespace {

std::string script() {
  std::string text;
  for (std::uint32_t i = 0; text.size() < 3 * 1024 * 1024; ++i)
    text +=
        "const v" + std::to_string(i * 2654435761u % 1000003) + " = " + std::to_string(i) + ";\n";
  return text;
}

const EmbeddedAsset* find(std::string_view key) {
  static const std::string page = "<!DOCTYPE html><title>damaged</title><p>start</p>";
  static const std::string page_stream = brotli_stream(page);
  static const std::string text = script();
  static const std::string stream = brotli_stream(text, 20);
  static const std::string cut = stream.substr(0, stream.size() / 2);
  static const ByteTraits script_traits{true, {}};
  static const EmbeddedAsset assets[] = {
      {"/index.html", span_of(page_stream), page.size(), ByteTraits{true, "text/html"}},
      {"/sound.js", span_of(stream), text.size(), script_traits},
      {"/cut.js", span_of(cut), text.size(), script_traits},
      {"/longer.js", span_of(stream), text.size() + 100000, script_traits},
      {"/shorter.js", span_of(stream), text.size() - 100000, script_traits},
  };
  return find_in(assets, key);
}

}  // namespace

AssetTable embedded_asset_table() {
  return AssetTable{find, {}, {}};
}

}  // namespace shell
