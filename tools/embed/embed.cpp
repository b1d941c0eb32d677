// shell_embed <folder> <output prefix> <function name>
//
// Packs every file of a front-end folder into one Brotli stream per distinct content and
// writes three outputs next to the prefix: "<prefix>.bin" (the streams back to back),
// "<prefix>_blob.cpp" (pulls the blob into the object file with .incbin, so the compiler never
// sees the bytes) and "<prefix>_table.cpp" (the perfect-hash table, the stored script digests
// and `shell::<function name>()`). Outputs are rewritten only when their content changes, and
// compressed streams are kept in "<prefix>.cache/" by content digest (and the window they were
// made with), so touching one file recompresses one file.

#include <brotli/decode.h>
#include <brotli/encode.h>
#include <openssl/evp.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "base/result.h"
#include "base/text.h"
#include "generated_file.h"
#include "perfect_hash.h"
#include "webview/asset_key.h"
#include "webview/content_type.h"

namespace fs = std::filesystem;

namespace shell::embed {
namespace {

using tool::cpp_literal;
using tool::write_if_changed;

using Bytes = std::string;

struct SourceFile {
  std::string key;  // "/" + the path inside the folder, bytes unchanged
  fs::path path;    // where it was read, for messages
  Bytes content;
  std::size_t stream = 0;
};

struct Stream {
  std::string digest_hex;
  const Bytes* content = nullptr;
  Bytes compressed;
  std::size_t offset = 0;
};

Error error_at(const fs::path& path, std::string_view reason) {
  return Error{path.string() + ": " + std::string(reason)};
}

Result<Bytes> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    return error_at(path, std::string("cannot read the file (") + std::strerror(errno) + ")");
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad())
    return error_at(path, "cannot read the file");
  return buffer.str();
}

bool is_within(const fs::path& inner, const fs::path& outer) {
  auto [outer_end, inner_at] =
      std::mismatch(outer.begin(), outer.end(), inner.begin(), inner.end());
  return outer_end == outer.end();
}

class FolderWalk {
 public:
  explicit FolderWalk(fs::path root) : m_root(std::move(root)) {}

  Result<std::vector<SourceFile>> run() {
    std::error_code ec;
    m_root_real = fs::canonical(m_root, ec);
    if (ec)
      return error_at(m_root, "cannot open the folder (" + ec.message() + ")");
    std::vector<SourceFile> files;
    if (auto walked = walk(m_root, "", files); !walked)
      return Error{walked.error()};
    return files;
  }

 private:
  // `logical` is the path as the page will name it; `real` is where it lives after links.
  Result<void> walk(const fs::path& dir, const std::string& prefix, std::vector<SourceFile>& out) {
    std::error_code ec;
    const fs::path real_dir = fs::canonical(dir, ec);
    if (ec)
      return error_at(dir, "cannot open the folder (" + ec.message() + ")");
    if (!m_open.insert(real_dir).second)
      return error_at(dir, "symbolic link loops back into a parent folder");
    std::vector<fs::directory_entry> entries;
    fs::directory_iterator it(dir, ec);
    if (ec)
      return error_at(dir, "cannot open the folder (" + ec.message() + ")");
    for (; it != fs::directory_iterator(); it.increment(ec)) {
      if (ec)
        return error_at(dir, "cannot list the folder (" + ec.message() + ")");
      entries.push_back(*it);
    }
    std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
      return a.path().filename() < b.path().filename();
    });
    for (const auto& entry : entries) {
      const fs::path& path = entry.path();
      const std::string key = prefix + "/" + path.filename().native();
      fs::path target = path;
      if (entry.is_symlink(ec)) {
        target = fs::canonical(path, ec);
        if (ec)
          return error_at(path, "cannot read the file (broken symbolic link)");
        if (!is_within(target, m_root_real))
          return error_at(path, "symbolic link leads outside the folder");
      }
      const fs::file_status status = fs::status(target, ec);
      if (ec)
        return error_at(path, "cannot read the file (" + ec.message() + ")");
      if (fs::is_directory(status)) {
        if (auto walked = walk(path, key, out); !walked)
          return walked;
      } else if (fs::is_regular_file(status)) {
        auto content = read_file(path);
        if (!content)
          return Error{content.error()};
        out.push_back(SourceFile{key, path, std::move(*content)});
      } else {
        return error_at(path, "not a regular file");
      }
    }
    m_open.erase(real_dir);
    return {};
  }

  fs::path m_root;
  fs::path m_root_real;
  std::set<fs::path> m_open;
};

std::string sha256(std::string_view bytes) {
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int length = 0;
  EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
  return std::string(reinterpret_cast<char*>(digest), length);
}

std::string to_hex(std::string_view bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string out;
  for (unsigned char c : bytes) {
    out += kDigits[c >> 4];
    out += kDigits[c & 15];
  }
  return out;
}

std::string to_base64(std::string_view bytes) {
  std::string out(4 * ((bytes.size() + 2) / 3) + 1, '\0');
  const int written = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()),
                                      reinterpret_cast<const unsigned char*>(bytes.data()),
                                      static_cast<int>(bytes.size()));
  out.resize(written);
  return out;
}

// A Brotli decoder hands out nothing until its window is full or the stream ends, so a file
// is served while it decodes only one window at a time, and its first byte waits for the first
// window. A 1 MiB window keeps that wait to a few milliseconds and costs about 3 % of size on
// script bundles against the largest window (16 MiB), with which the page bundle would decode
// whole before its first byte.
constexpr int kWindowBits = 20;

Result<Bytes> compress(const Bytes& content) {
  std::size_t size = BrotliEncoderMaxCompressedSize(content.size());
  if (size == 0)
    size = content.size() + 1024;
  Bytes out(size, '\0');
  if (!BrotliEncoderCompress(BROTLI_MAX_QUALITY, kWindowBits, BROTLI_MODE_GENERIC, content.size(),
                             reinterpret_cast<const std::uint8_t*>(content.data()), &size,
                             reinterpret_cast<std::uint8_t*>(out.data())))
    return Error{"compression failed"};
  out.resize(size);
  return out;
}

// A cached stream is trusted only when it still decodes to exactly the file: a cache file cut
// short by a full disk, or left by another build, would otherwise go into every later build
// and that file would quietly never be served.
bool decodes_to(const Bytes& stream, const Bytes& content) {
  BrotliDecoderState* decoder = BrotliDecoderCreateInstance(nullptr, nullptr, nullptr);
  if (!decoder)
    return false;
  Bytes out(content.size() + 1, '\0');  // the spare byte reveals a stream that runs longer
  std::size_t available_in = stream.size();
  const auto* next_in = reinterpret_cast<const std::uint8_t*>(stream.data());
  std::size_t available_out = out.size();
  auto* next_out = reinterpret_cast<std::uint8_t*>(out.data());
  const BrotliDecoderResult result = BrotliDecoderDecompressStream(
      decoder, &available_in, &next_in, &available_out, &next_out, nullptr);
  BrotliDecoderDestroyInstance(decoder);
  const std::size_t produced = out.size() - available_out;
  return result == BROTLI_DECODER_RESULT_SUCCESS && available_in == 0 &&
         produced == content.size() && std::equal(content.begin(), content.end(), out.begin());
}

// The cached stream of a content, named by its digest and by how it was compressed.
fs::path cache_name(const Stream& stream) {
  return stream.digest_hex + "-w" + std::to_string(kWindowBits) + ".br";
}

// Quality 11 is slow on large bundles, so streams are reused from the cache by content digest
// and the rest are compressed on all cores.
Result<void> compress_all(std::vector<Stream>& streams, const fs::path& cache) {
  std::error_code ec;
  fs::create_directories(cache, ec);
  std::atomic<std::size_t> next{0};
  std::vector<std::string> failures(streams.size());
  auto work = [&] {
    for (std::size_t i = next++; i < streams.size(); i = next++) {
      Stream& stream = streams[i];
      const fs::path cached = cache / cache_name(stream);
      if (auto hit = read_file(cached); hit && decodes_to(*hit, *stream.content)) {
        stream.compressed = std::move(*hit);
        continue;
      }
      auto compressed = compress(*stream.content);
      if (!compressed) {
        failures[i] = compressed.error();
        continue;
      }
      stream.compressed = std::move(*compressed);
      // The cache is only an aid: a stream that cannot be kept there is simply compressed
      // again next time.
      (void)tool::write_file(cached, stream.compressed);
    }
  };
  const unsigned thread_count =
      std::max(1u, std::min<unsigned>(std::thread::hardware_concurrency(),
                                      static_cast<unsigned>(streams.size())));
  std::vector<std::thread> threads;
  for (unsigned i = 0; i < thread_count; ++i)
    threads.emplace_back(work);
  for (auto& thread : threads)
    thread.join();
  for (const auto& failure : failures)
    if (!failure.empty())
      return Error{failure};

  // Streams no longer in the folder would pile up across edits.
  std::set<std::string> wanted;
  for (const auto& stream : streams)
    wanted.insert(cache_name(stream).string());
  for (const auto& entry : fs::directory_iterator(cache, ec))
    if (!wanted.count(entry.path().filename().string()))
      fs::remove(entry.path(), ec);
  return {};
}

std::span<const std::uint8_t> as_bytes(const Bytes& content) {
  return {reinterpret_cast<const std::uint8_t*>(content.data()), content.size()};
}

bool is_identifier(std::string_view name) {
  if (name.empty() || std::isdigit(static_cast<unsigned char>(name[0])))
    return false;
  return std::all_of(name.begin(), name.end(),
                     [](unsigned char c) { return std::isalnum(c) || c == '_'; });
}

std::string blob_source(const std::string& symbol, const fs::path& blob) {
  std::string path = blob.string();
  std::string quoted;
  for (char c : path) {
    if (c == '"' || c == '\\')
      quoted += '\\';
    quoted += c;
  }
  const std::string assembly =
      ".section .rodata." + symbol + ",\"a\",@progbits\n" + ".balign 16\n.globl " + symbol +
      "\n.hidden " + symbol + "\n" + ".type " + symbol + ", @object\n" + symbol + ":\n" +
      ".incbin \"" + quoted + "\"\n" + ".size " + symbol + ", . - " + symbol + "\n.previous\n";
  return "// Generated by shell_embed; do not edit.\n"
         "// The blob is assembled in as it stands: no compiler ever parses its bytes.\n"
         "__asm__(" +
         cpp_literal(assembly) + ");\n";
}

std::string table_source(const std::string& function, const std::string& symbol,
                         const std::vector<SourceFile>& files, const std::vector<Stream>& streams,
                         const PerfectHash& hash, const std::vector<std::string>& digests) {
  std::vector<const SourceFile*> slots(hash.slot_count, nullptr);
  for (std::size_t i = 0; i < files.size(); ++i)
    slots[hash.slot_of_key[i]] = &files[i];

  std::ostringstream out;
  out << "// Generated by shell_embed; do not edit.\n"
         "#include <array>\n#include <cstdint>\n#include <string_view>\n\n"
         "#include \"context/asset_hash.h\"\n#include \"context/asset_table.h\"\n\n"
      << "extern \"C\" __attribute__((visibility(\"hidden\"))) const std::uint8_t " << symbol
      << "[];\n\nnamespace shell {\nnamespace {\n\n"
      << "constexpr std::uint64_t kSeed = " << hash.seed << "ULL;\n"
      << "constexpr std::size_t kSlotCount = " << hash.slot_count << ";\n"
      << "constexpr std::array<std::uint32_t, " << hash.displacements.size()
      << "> kDisplacements = {";
  for (std::size_t i = 0; i < hash.displacements.size(); ++i)
    out << (i ? ", " : "") << hash.displacements[i] << "u";
  out << "};\n\nconst EmbeddedAsset kSlots[kSlotCount] = {\n";
  for (const SourceFile* file : slots) {
    if (!file) {
      out << "    {},\n";
      continue;
    }
    const Stream& stream = streams[file->stream];
    out << "    {std::string_view(" << cpp_literal(file->key) << ", " << file->key.size() << "), {"
        << symbol << " + " << stream.offset << ", " << stream.compressed.size() << "}, "
        << file->content.size() << ", ByteTraits{"
        << (is_valid_utf8(file->content) ? "true" : "false") << ", "
        << cpp_literal(sniff_content_type(as_bytes(file->content)).value_or("")) << "}},\n";
  }
  out << "};\n\n"
         "const EmbeddedAsset* find_asset(std::string_view key) {\n"
         "  const EmbeddedAsset& slot =\n"
         "      kSlots[asset_hash::slot_of(kSeed, kDisplacements, kSlotCount, key)];\n"
         "  return !slot.key.empty() && slot.key == key ? &slot : nullptr;\n"
         "}\n\n}  // namespace\n\n"
      << "AssetTable " << function << "() {\n  return AssetTable{find_asset, {";
  for (std::size_t i = 0; i < digests.size(); ++i)
    out << (i ? ", " : "") << cpp_literal(digests[i]);
  out << "}, {}};\n}\n\n}  // namespace shell\n";
  return out.str();
}

Result<std::string> embed(const fs::path& folder, const fs::path& prefix,
                          const std::string& function) {
  if (!is_identifier(function))
    return Error{"'" + function + "' is not a function name"};
  std::error_code ec;
  if (!fs::is_directory(folder, ec))
    return error_at(folder, "not a folder");

  auto walked = FolderWalk(folder).run();
  if (!walked)
    return Error{walked.error()};
  std::vector<SourceFile> files = std::move(*walked);
  std::sort(files.begin(), files.end(), [](const auto& a, const auto& b) { return a.key < b.key; });

  if (std::none_of(files.begin(), files.end(),
                   [](const auto& f) { return f.key == "/index.html"; }))
    return error_at(folder / "index.html", "missing: the folder has no start page");

  std::map<std::string, const SourceFile*> normalised;
  for (const auto& file : files) {
    auto [at, fresh] = normalised.emplace(normalise_asset_key(file.key), &file);
    if (!fresh)
      return error_at(file.path,
                      "collides with " + at->second->path.string() + " as the key " + at->first);
  }

  std::vector<Stream> streams;
  std::map<std::string, std::size_t> stream_of_digest;
  std::vector<std::string> digests;
  for (auto& file : files) {
    const std::string digest = sha256(file.content);
    if (file.key.ends_with(".js"))
      digests.push_back("'sha256-" + to_base64(digest) + "'");
    auto [at, fresh] = stream_of_digest.emplace(digest, streams.size());
    if (fresh)
      streams.push_back(Stream{to_hex(digest), &file.content, {}, 0});
    file.stream = at->second;
  }

  if (auto compressed = compress_all(streams, prefix.string() + ".cache"); !compressed)
    return Error{compressed.error()};
  Bytes blob;
  for (auto& stream : streams) {
    stream.offset = blob.size();
    blob += stream.compressed;
  }

  std::vector<std::string> keys;
  for (const auto& file : files)
    keys.push_back(file.key);
  const auto hash = build_perfect_hash(keys);
  if (!hash)
    return error_at(folder, "no perfect hash separates these file names");

  const std::string symbol = function + "_blob";
  const fs::path blob_path = fs::absolute(prefix.string() + ".bin");
  if (auto w = write_if_changed(blob_path, blob); !w)
    return Error{w.error()};
  if (auto w = write_if_changed(prefix.string() + "_blob.cpp", blob_source(symbol, blob_path)); !w)
    return Error{w.error()};
  if (auto w = write_if_changed(prefix.string() + "_table.cpp",
                                table_source(function, symbol, files, streams, *hash, digests));
      !w)
    return Error{w.error()};

  std::size_t decoded = 0;
  for (const auto& file : files)
    decoded += file.content.size();
  return std::to_string(files.size()) + " files, " + std::to_string(streams.size()) + " streams, " +
         std::to_string(blob.size()) + " bytes stored for " + std::to_string(decoded) + " bytes";
}

}  // namespace
}  // namespace shell::embed

int main(int argc, char** argv) {
  if (argc != 4) {
    std::cerr << "usage: shell_embed <folder> <output prefix> <function name>\n";
    return 2;
  }
  const auto summary = shell::embed::embed(argv[1], argv[2], argv[3]);
  if (!summary) {
    std::cerr << "shell_embed: " << summary.error() << "\n";
    return 1;
  }
  std::cout << "shell_embed: " << *summary << "\n";
  return 0;
}
