/*
 * Picks a response's content type, first from its leading bytes and then from the path's
 * extension. sniff_content_type walks kSignatures in order and returns the first entry whose fixed
 * bytes or test function match. choose_content_type takes that answer unless the path ends in
 * ".svg" or the answer is "text/plain". Otherwise it looks up the text after the last dot in
 * kExtensions and falls back to "text/html".
 */
#include "webview/content_type.h"

#include <algorithm>
#include <array>
#include <string_view>

namespace shell {
namespace {

using namespace std::string_view_literals;
using ByteSpan = std::span<const std::uint8_t>;

constexpr bool has_at(ByteSpan bytes, std::size_t offset, std::string_view magic) {
  // Input that is too short never matches, so every signature can be tried on input of any length,
  // empty included, without reading past the end.
  if (bytes.size() < offset + magic.size())
    return false;
  for (std::size_t i = 0; i < magic.size(); ++i)
    if (bytes[offset + i] != static_cast<std::uint8_t>(magic[i]))
      return false;
  return true;
}

constexpr bool contains_within(ByteSpan bytes, std::size_t limit, std::string_view needle) {
  // Only positions where the whole needle fits inside the first `limit` bytes are tried: with
  // limit 64, a four-byte needle is looked for at offsets 0 to 60.
  const std::size_t end = std::min(bytes.size(), limit);
  for (std::size_t i = 0; i + needle.size() <= end; ++i)
    if (has_at(bytes, i, needle))
      return true;
  return false;
}

// A brand shorter than four characters matches as a prefix, since only its own bytes are compared:
// "3gp" holds for any brand that starts with those three characters.
constexpr bool iso_brand(ByteSpan bytes, std::string_view brand) {
  return has_at(bytes, 4, "ftyp") && has_at(bytes, 8, brand);
}

constexpr bool riff_form(ByteSpan bytes, std::string_view form) {
  return has_at(bytes, 0, "RIFF") && has_at(bytes, 8, form);
}

constexpr char ascii_upper(std::uint8_t c) {
  // Only a to z are shifted, by 32, to A to Z; every other byte, non-ASCII ones included, is
  // compared as it is.
  return static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
}

// Pages are recognised by their first tag, after leading white space, whatever its case, and
// only when the tag name ends there.
constexpr std::array kHtmlTags = {"<!DOCTYPE HTML"sv,
                                  "<HTML"sv,
                                  "<HEAD"sv,
                                  "<SCRIPT"sv,
                                  "<IFRAME"sv,
                                  "<H1"sv,
                                  "<DIV"sv,
                                  "<FONT"sv,
                                  "<TABLE"sv,
                                  "<A"sv,
                                  "<STYLE"sv,
                                  "<TITLE"sv,
                                  "<B"sv,
                                  "<BODY"sv,
                                  "<BR"sv,
                                  "<P"sv,
                                  "<!--"sv};

constexpr bool is_html(ByteSpan bytes) {
  std::size_t start = 0;
  // Only tab, line feed, form feed, carriage return and space are skipped before the first tag.
  while (start < bytes.size() &&
         (bytes[start] == '\t' || bytes[start] == '\n' || bytes[start] == '\f' ||
          bytes[start] == '\r' || bytes[start] == ' '))
    ++start;
  for (std::string_view tag : kHtmlTags) {
    // At least one byte must follow the tag so it can be inspected; a text that ends right after a
    // tag name is not taken for a page.
    if (bytes.size() <= start + tag.size())
      continue;
    bool same = true;
    for (std::size_t i = 0; i < tag.size() && same; ++i)
      same = ascii_upper(bytes[start + i]) == tag[i];
    const std::uint8_t next = bytes[start + tag.size()];
    // The tag name must end here. "<b>" and "<p " match "<B" and "<P". "<bR>" fails "<B" on the R
    // and is matched later by "<BR". "<article>" matches nothing.
    if (same && (next == '>' || next == ' '))
      return true;
  }
  return false;
}

constexpr bool is_mp3(ByteSpan bytes) {
  return has_at(bytes, 0, "ID3") || has_at(bytes, 0, "\xFF\xFB") || has_at(bytes, 0, "\xFF\xF3") ||
         has_at(bytes, 0, "\xFF\xF2");
}

constexpr bool is_zip(ByteSpan bytes) {
  return has_at(bytes, 0, "PK\x03\x04") || has_at(bytes, 0, "PK\x05\x06"sv) ||
         has_at(bytes, 0, "PK\x07\x08");
}

constexpr bool is_office_open(ByteSpan bytes, std::string_view folder) {
  // The zip check further down would also catch these files. What sets an office file apart is its
  // zip start plus both the content-types name and the format's folder name within the first 8192
  // bytes.
  return has_at(bytes, 0, "PK\x03\x04") && contains_within(bytes, 8192, "[Content_Types].xml") &&
         contains_within(bytes, 8192, folder);
}

constexpr bool is_mp4(ByteSpan bytes) {
  constexpr std::array brands = {"mp41"sv, "mp42"sv, "isom"sv, "iso2"sv, "iso4"sv, "iso5"sv,
                                 "avc1"sv, "dash"sv, "MSNV"sv, "f4v "sv, "mmp4"sv, "NDAS"sv};
  return std::any_of(brands.begin(), brands.end(), [&](auto b) { return iso_brand(bytes, b); });
}

// A signature is either the fixed bytes `magic` at `offset` or, when `test` is set, a function
// over the whole input; at, starts and when build these two forms.
struct Signature {
  std::string_view type;
  std::size_t offset = 0;
  std::string_view magic;
  bool (*test)(ByteSpan) = nullptr;

  constexpr bool matches(ByteSpan bytes) const {
    // When a test function is set, it decides alone, and offset and magic go unused.
    return test ? test(bytes) : has_at(bytes, offset, magic);
  }
};

constexpr Signature at(std::string_view type, std::size_t offset, std::string_view magic) {
  return {type, offset, magic, nullptr};
}
constexpr Signature starts(std::string_view type, std::string_view magic) {
  return at(type, 0, magic);
}
constexpr Signature when(std::string_view type, bool (*test)(ByteSpan)) {
  return {type, 0, {}, test};
}

// Order matters: containers come before the generic forms they specialise (epub and office
// files before zip, brands of ISO media before one another), and the text kinds come last
// because almost anything could start like them.
constexpr std::array kSignatures = {
    // Executables and object files.
    starts("application/wasm", "\0asm"sv),
    starts("application/x-executable",
           "\x7F"
           "ELF"),
    starts("application/vnd.microsoft.portable-executable", "MZ"),
    starts("application/x-mach-binary", "\xFE\xED\xFA\xCE"),
    starts("application/x-mach-binary", "\xFE\xED\xFA\xCF"),
    starts("application/x-mach-binary", "\xCE\xFA\xED\xFE"),
    starts("application/x-mach-binary", "\xCF\xFA\xED\xFE"),
    starts("application/java", "\xCA\xFE\xBA\xBE"),
    starts("application/vnd.android.dex", "dex\n"),
    starts("application/vnd.android.dey", "dey\n"),
    starts("application/x-lua-bytecode", "\x1BLua"),
    starts("application/x-llvm", "BC\xC0\xDE"),
    // E-books.
    at("application/epub+zip", 30, "mimetypeapplication/epub+zip"),
    at("application/x-mobipocket-ebook", 60, "BOOKMOBI"),
    // Images.
    starts("image/jpeg", "\xFF\xD8\xFF"),
    starts("image/jp2", "\0\0\0\x0CjP  \r\n\x87\n"sv),
    starts("image/png", "\x89PNG\r\n\x1A\n"),
    starts("image/gif", "GIF8"),
    when("image/webp", [](ByteSpan b) { return riff_form(b, "WEBP"); }),
    when("image/x-canon-cr2",
         [](ByteSpan b) { return has_at(b, 0, "II*\0"sv) && has_at(b, 8, "CR"); }),
    starts("image/tiff", "II*\0"sv),
    starts("image/tiff", "MM\0*"sv),
    starts("image/bmp", "BM"),
    starts("image/vnd.ms-photo", "II\xBC"),
    starts("image/vnd.adobe.photoshop", "8BPS"),
    starts("image/vnd.microsoft.icon", "\0\0\x01\0"sv),
    starts("image/x-icon", "\0\0\x02\0"sv),
    when("image/avif", [](ByteSpan b) { return iso_brand(b, "avif") || iso_brand(b, "avis"); }),
    when("image/heif",
         [](ByteSpan b) {
           // The "avif" and "avis" brands are claimed by the entry above, which is tried first.
           return iso_brand(b, "heic") || iso_brand(b, "heix") || iso_brand(b, "mif1");
         }),
    starts("image/jxl", "\xFF\x0A"),
    starts("image/jxl", "\0\0\0\x0CJXL \r\n\x87\n"sv),
    starts("image/vnd.djvu", "AT&TFORM"),
    starts("image/qoi", "qoif"),
    // Video.
    when("video/mp4", is_mp4),
    when("video/x-m4v", [](ByteSpan b) { return iso_brand(b, "M4V"); }),
    when("video/quicktime", [](ByteSpan b) { return iso_brand(b, "qt  "); }),
    when("video/3gpp", [](ByteSpan b) { return iso_brand(b, "3gp"); }),
    when("video/webm",
         [](ByteSpan b) {
           // WebM and Matroska share this start; the word found within the first 64 bytes tells
           // them apart, and a file that has neither word matches neither of these two entries.
           return has_at(b, 0, "\x1A\x45\xDF\xA3") && contains_within(b, 64, "webm");
         }),
    when("video/x-matroska",
         [](ByteSpan b) {
           return has_at(b, 0, "\x1A\x45\xDF\xA3") && contains_within(b, 64, "matroska");
         }),
    when("video/x-msvideo", [](ByteSpan b) { return riff_form(b, "AVI "); }),
    starts("video/x-ms-wmv", "\x30\x26\xB2\x75\x8E\x66\xCF\x11"),
    starts("video/x-flv", "FLV\x01"),
    starts("video/mpeg", "\0\0\x01\xBA"sv),
    starts("video/mpeg", "\0\0\x01\xB3"sv),
    // Audio.
    starts("audio/midi", "MThd"),
    when("audio/mpeg", is_mp3),
    when("audio/m4a", [](ByteSpan b) { return iso_brand(b, "M4A "); }),
    when("audio/opus",
         [](ByteSpan b) { return has_at(b, 0, "OggS") && has_at(b, 28, "OpusHead"); }),
    starts("audio/ogg", "OggS"),
    starts("audio/x-flac", "fLaC"),
    when("audio/x-wav", [](ByteSpan b) { return riff_form(b, "WAVE"); }),
    starts("audio/amr", "#!AMR\n"),
    when("audio/aiff", [](ByteSpan b) { return has_at(b, 0, "FORM") && has_at(b, 8, "AIFF"); }),
    starts("audio/x-dsf", "DSD "),
    starts("audio/x-ape", "MAC "),
    // Fonts.
    starts("application/font-woff", "wOFF"),
    starts("application/font-woff", "wOF2"),
    starts("application/font-sfnt", "\0\x01\0\0\0"sv),
    starts("application/font-sfnt", "OTTO"),
    // Documents.
    starts("application/pdf", "%PDF"),
    starts("application/rtf", "{\\rtf"),
    starts("application/postscript", "%!"),
    when("application/vnd.openxmlformats-officedocument.wordprocessingml.document",
         [](ByteSpan b) { return is_office_open(b, "word/"); }),
    when("application/vnd.openxmlformats-officedocument.spreadsheetml.sheet",
         [](ByteSpan b) { return is_office_open(b, "xl/"); }),
    when("application/vnd.openxmlformats-officedocument.presentationml.presentation",
         [](ByteSpan b) { return is_office_open(b, "ppt/"); }),
    at("application/vnd.oasis.opendocument.text", 30,
       "mimetypeapplication/vnd.oasis.opendocument.text"),
    at("application/vnd.oasis.opendocument.spreadsheet", 30,
       "mimetypeapplication/vnd.oasis.opendocument.spreadsheet"),
    at("application/vnd.oasis.opendocument.presentation", 30,
       "mimetypeapplication/vnd.oasis.opendocument.presentation"),
    starts("application/x-ole-storage", "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"),
    // Archives and compressed streams.
    when("application/zip", is_zip),
    at("application/x-tar", 257, "ustar"),
    starts("application/vnd.rar", "Rar!\x1A\x07"),
    starts("application/gzip", "\x1F\x8B\x08"),
    starts("application/x-bzip2", "BZh"),
    starts("application/x-7z-compressed", "7z\xBC\xAF\x27\x1C"),
    starts("application/x-xz",
           "\xFD"
           "7zXZ\0"sv),
    starts("application/zstd", "\x28\xB5\x2F\xFD"),
    starts("application/x-lz4", "\x04\x22\x4D\x18"),
    starts("application/x-lzip", "LZIP"),
    starts("application/vnd.ms-cab-compressed", "MSCF"),
    starts("application/vnd.ms-cab-compressed", "ISc("),
    starts("application/vnd.debian.binary-package", "!<arch>\ndebian"),
    starts("application/x-unix-archive", "!<arch>\n"),
    starts("application/x-rpm", "\xED\xAB\xEE\xDB"),
    starts("application/x-compress", "\x1F\xA0"),
    starts("application/x-compress", "\x1F\x9D"),
    starts("application/vnd.sqlite3", "SQLite format 3\0"sv),
    starts("application/x-shockwave-flash", "CWS"),
    starts("application/x-shockwave-flash", "FWS"),
    starts("application/x-google-chrome-extension", "Cr24"),
    starts("application/x-nintendo-nes-rom", "NES\x1A"),
    starts("application/vnd.tcpdump.pcap", "\xD4\xC3\xB2\xA1"),
    starts("application/x-xar", "xar!"),
    // Text, last.
    when("text/html", is_html),
    starts("text/xml", "<?xml "),
    starts("text/x-shellscript", "#!"),
};

struct Extension {
  std::string_view extension;
  std::string_view type;
};

// Compared case-sensitively against the whole text after the last dot, so "MAIN.JS" finds no
// entry.
constexpr std::array kExtensions = {
    Extension{"js", "text/javascript"},
    Extension{"mjs", "text/javascript"},
    Extension{"css", "text/css"},
    Extension{"less", "text/css"},
    Extension{"sass", "text/css"},
    Extension{"styl", "text/css"},
    Extension{"csv", "text/csv"},
    Extension{"html", "text/html"},
    Extension{"ico", "image/vnd.microsoft.icon"},
    Extension{"json", "application/json"},
    Extension{"jsonld", "application/ld+json"},
    Extension{"mp4", "video/mp4"},
    Extension{"bin", "application/octet-stream"},
    Extension{"rtf", "application/rtf"},
    Extension{"svg", "image/svg+xml"},
    Extension{"txt", "text/plain"},
};

}  // namespace

std::optional<std::string_view> sniff_content_type(std::span<const std::uint8_t> bytes) {
  // The first matching signature wins, so the table's order settles overlaps. The Canon raw entry
  // is tried before the TIFF entry with the same first bytes, the Debian package before the plain
  // archive whose magic is its prefix, and Opus before Ogg. Empty input matches nothing and yields
  // nullopt.
  for (const Signature& signature : kSignatures)
    if (signature.matches(bytes))
      return signature.type;
  return std::nullopt;
}

std::string_view choose_content_type(std::string_view path, std::span<const std::uint8_t> bytes) {
  // Sniffing is skipped where its answer would not count.
  return choose_content_type(path,
                             path.ends_with(".svg") ? std::nullopt : sniff_content_type(bytes));
}

std::string_view choose_content_type(std::string_view path,
                                     std::optional<std::string_view> sniffed) {
  // A sniffed "text/plain" defers to the extension, and an SVG path always does. An SVG file that
  // opens with "<?xml " would otherwise come out as "text/xml".
  if (!path.ends_with(".svg") && sniffed && *sniffed != "text/plain")
    return *sniffed;
  const std::size_t dot = path.rfind('.');
  // Without a dot, the whole path is compared. A dot in a folder name gives a text with a slash:
  // "dist.v2/readme" yields "v2/readme", which matches nothing. "app/main.js" yields "js" and so
  // "text/javascript".
  const std::string_view extension = dot == std::string_view::npos ? path : path.substr(dot + 1);
  for (const Extension& entry : kExtensions)
    if (entry.extension == extension)
      return entry.type;
  // Unknown extensions, and paths with no dot, fall back to "text/html".
  return "text/html";
}

}  // namespace shell
