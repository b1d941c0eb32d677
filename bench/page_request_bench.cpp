// The handler's cost over the Brotli decoder alone, for a bundle the size of the real one, and
// the cost of a path that misses every candidate.

#include <benchmark/benchmark.h>
#include <brotli/decode.h>
#include <brotli/encode.h>

#include <array>
#include <cstdint>
#include <string>

#include "webview/asset_key.h"
#include "webview/page_request.h"

namespace shell {
AssetTable bench_asset_table();
}

namespace {

using shell::AssetTable;
using shell::EmbeddedAsset;

constexpr std::size_t kBundleSize = 9 * 1000 * 1000;

// Script-like text with enough variety that the compressor cannot collapse it, generated the
// same way on every run.
std::string make_bundle() {
  static constexpr std::array<const char*, 12> kWords = {
      "function",  "return", "const", "props",          "useState", "React.createElement",
      "undefined", "=>",     "this",  "module.exports", "require",  "Object.defineProperty"};
  std::string text;
  text.reserve(kBundleSize + 256);
  std::uint64_t state = 0x2545f4914f6cdd1dULL;
  while (text.size() < kBundleSize) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    text += kWords[state % kWords.size()];
    text += ' ';
    text += 'a' + static_cast<char>((state >> 8) % 26);
    text += std::to_string((state >> 16) % 5000);
    text += (state >> 40) % 7 == 0 ? ";\n" : "(";
  }
  text.resize(kBundleSize);
  return text;
}

struct Bundle {
  std::string compressed;
  EmbeddedAsset asset;
  EmbeddedAsset start;
  std::string start_compressed;
};

std::string compress(const std::string& text, int quality) {
  std::string out(BrotliEncoderMaxCompressedSize(text.size()), '\0');
  std::size_t size = out.size();
  BrotliEncoderCompress(quality, 24, BROTLI_MODE_TEXT, text.size(),
                        reinterpret_cast<const std::uint8_t*>(text.data()), &size,
                        reinterpret_cast<std::uint8_t*>(out.data()));
  out.resize(size);
  return out;
}

std::span<const std::uint8_t> span_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Quality 9 keeps set-up to a few seconds; decoding speed hardly depends on it.
const Bundle& bundle() {
  static const Bundle b = [] {
    Bundle made;
    made.compressed = compress(make_bundle(), 9);
    made.asset = {"/_expo/static/js/web/entry.js", span_of(made.compressed), kBundleSize};
    made.start_compressed = compress("<!DOCTYPE html><p>start</p>", 9);
    made.start = {"/index.html", span_of(made.start_compressed), 27};
    return made;
  }();
  return b;
}

const EmbeddedAsset* find_bundle(std::string_view key) {
  if (key == bundle().asset.key)
    return &bundle().asset;
  if (key == bundle().start.key)
    return &bundle().start;
  return nullptr;
}

void BM_ServePageRequestOfBundle(benchmark::State& state) {
  bundle();  // compress outside the timed loop
  const AssetTable table{find_bundle, {}, {}};
  for (auto _ : state) {
    auto reply = shell::serve_page_request(table, "shell://localhost/_expo/static/js/web/entry.js");
    benchmark::DoNotOptimize(reply.body.data());
  }
  state.counters["compressed_bytes"] = static_cast<double>(bundle().compressed.size());
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBundleSize));
}
BENCHMARK(BM_ServePageRequestOfBundle)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// The floor: one call of the decoder into a buffer of the known size, as a request needs.
void BM_BareBrotliDecompressOfBundle(benchmark::State& state) {
  const auto input = bundle().asset.brotli;
  for (auto _ : state) {
    std::vector<std::uint8_t> out(kBundleSize);
    std::size_t size = out.size();
    BrotliDecoderDecompress(input.size(), input.data(), &size, out.data());
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * kBundleSize));
}
BENCHMARK(BM_BareBrotliDecompressOfBundle)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// Four normalisations and four probes of the generated table, none of them a hit.
void BM_LookupMissingKeyThroughAllCandidates(benchmark::State& state) {
  const AssetTable table = shell::bench_asset_table();
  const std::string path = "course/4242/lessons/session-17";
  const std::array<std::string, 4> candidates = {path, path + ".html", path + "/index.html",
                                                 "missing.html"};
  for (auto _ : state) {
    for (const auto& candidate : candidates) {
      auto found = table.find(shell::normalise_asset_key(candidate));
      benchmark::DoNotOptimize(found);
    }
  }
}
BENCHMARK(BM_LookupMissingKeyThroughAllCandidates);

// A whole request whose path names no file: three misses and the start page.
void BM_ServePageRequestFallingBackToStartPage(benchmark::State& state) {
  const AssetTable table = shell::bench_asset_table();
  for (auto _ : state) {
    auto reply =
        shell::serve_page_request(table, "shell://localhost/course/4242/lessons/session-17");
    benchmark::DoNotOptimize(reply.body.data());
  }
}
BENCHMARK(BM_ServePageRequestFallingBackToStartPage);

}  // namespace
