/*
 * Decodes percent escapes and UTF-8, and reads bounded decimal numbers. One strict decoder,
 * read_utf8, checks each sequence using narrowed second-byte ranges. first_invalid_utf8 applies it
 * after skipping ASCII eight bytes at a time. Both the validity test and the lossy conversion
 * start from the first invalid offset it returns, so clean text is returned without being decoded
 * byte by byte.
 */
#include "base/text.h"

#include <cstdint>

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

std::size_t first_invalid_utf8(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    // Pages are mostly ASCII; skip it eight bytes at a time.
    while (at + 8 <= text.size()) {
      std::uint64_t word;
      __builtin_memcpy(&word, text.data() + at, 8);
      // Any high bit means a multi-byte or invalid sequence starts somewhere in this word, so that
      // word is decoded byte by byte.
      if (word & 0x8080808080808080ULL)
        break;
      at += 8;
    }
    if (at >= text.size())
      break;
    const Utf8Sequence sequence = read_utf8(text, at);
    if (!sequence.valid)
      return at;
    at += sequence.length;
  }
  return text.size();
}

}  // namespace

Utf8Sequence read_utf8(std::string_view text, std::size_t at) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80)
    return {lead, 1, true};
  std::size_t length = 0;
  char32_t code_point = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    code_point = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    code_point = lead & 0x0F;
    if (lead == 0xE0)
      low = 0xA0;
    if (lead == 0xED)
      high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    code_point = lead & 0x07;
    if (lead == 0xF0)
      low = 0x90;
    if (lead == 0xF4)
      high = 0x8F;
  } else {
    // C0 and C1, which could only start overlong forms, F5 to FF, and stray continuation bytes 80
    // to BF are each invalid on their own, with length 1.
    return {0, 1, false};
  }
  // The narrowed bounds of the second byte rule out overlong forms, surrogates and code points
  // past U+10FFFF.
  for (std::size_t i = 1; i < length; ++i) {
    if (at + i >= text.size())
      return {0, i, false};
    const unsigned char next = byte(at + i);
    if (next < low || next > high)
      return {0, i, false};
    code_point = (code_point << 6) | (next & 0x3F);
    low = 0x80;
    high = 0xBF;
  }
  return {code_point, length, true};
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both hex digits must lie inside the text, so "%4" at the end stays as it is.
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      // The result may be any byte, including NUL from "%00"; no UTF-8 check happens here.
      out += static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2]));
      i += 2;
    } else {
      out += text[i];
    }
  }
  return out;
}

std::string utf8_lossy(std::string_view bytes) {
  std::size_t at = first_invalid_utf8(bytes);
  if (at == bytes.size())
    return std::string(bytes);
  std::string out(bytes.substr(0, at));
  while (at < bytes.size()) {
    const Utf8Sequence sequence = read_utf8(bytes, at);
    if (sequence.valid)
      out.append(bytes.substr(at, sequence.length));
    else
      out += "\xEF\xBF\xBD";
    at += sequence.length;
  }
  return out;
}

bool is_valid_utf8(std::string_view bytes) {
  return first_invalid_utf8(bytes) == bytes.size();
}

std::optional<std::uint32_t> parse_u32_digits(std::string_view text) {
  if (text.empty())
    return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9')
      return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // The value is checked after each digit, so it stays below 2^32 before each multiplication and
    // cannot overflow 64 bits. "4294967296" is rejected, and "0000000001" gives 1.
    if (value > 0xFFFFFFFFull)
      return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

}  // namespace shell
