/*
 * Makes the invoke key from 16 system random bytes written as Z85, compares received keys without
 * an early exit, and builds the mismatch log line with the key masked and the received text
 * escaped and capped.
 */
#include "bridge/invoke_key.h"

#include <sys/random.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "base/fatal.h"

namespace shell {
namespace {

constexpr char kZ85Alphabet[] =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";
constexpr std::size_t kMaxLoggedKey = 64;

std::string escape_for_log(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out;
  for (char c : text) {
    auto byte = static_cast<unsigned char>(c);
    std::string piece;
    if (byte == '\\') {
      piece = "\\\\";
    } else if (byte >= 0x20 && byte <= 0x7E) {
      piece.assign(1, c);
    } else {
      piece = {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
    }
    // A piece that would push the output past kMaxLoggedKey ends the text, so an escape is never
    // cut in half: at 62 characters a four-character \xNN stops the output at 62.
    if (out.size() + piece.size() > kMaxLoggedKey)
      break;
    out += piece;
  }
  return out;
}

}  // namespace

std::string z85_encode(std::span<const std::uint8_t> bytes) {
  std::string text;
  text.reserve(bytes.size() / 4 * 5);
  // Only whole groups of four are encoded and any remaining bytes are dropped, so the 16-byte key
  // gives four groups and 20 characters.
  for (std::size_t i = 0; i + 4 <= bytes.size(); i += 4) {
    std::uint32_t value = (std::uint32_t{bytes[i]} << 24) | (std::uint32_t{bytes[i + 1]} << 16) |
                          (std::uint32_t{bytes[i + 2]} << 8) | std::uint32_t{bytes[i + 3]};
    char group[5];
    // Five base-85 digits per group, most significant first.
    for (int digit = 4; digit >= 0; --digit) {
      group[digit] = kZ85Alphabet[value % 85];
      value /= 85;
    }
    text.append(group, 5);
  }
  return text;
}

std::string make_invoke_key() {
  std::array<std::uint8_t, 16> bytes{};
  std::size_t filled = 0;
  while (filled < bytes.size()) {
    // getrandom may return fewer bytes than asked or be interrupted by a signal, so the loop
    // retries until all 16 are filled; any other failure ends the process.
    ssize_t n = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
    if (n < 0) {
      if (errno == EINTR)
        continue;
      fail_fast(std::string("the system random source failed: ") + std::strerror(errno));
    }
    filled += static_cast<std::size_t>(n);
  }
  return z85_encode(bytes);
}

std::string invoke_key_mismatch_line(std::string_view received) {
  std::string line = "__SHELL_INVOKE_KEY__ expected ";
  line.append(kInvokeKeyMask).append(" but received ").append(escape_for_log(received));
  return line;
}

bool keys_equal(std::string_view expected, std::string_view received) {
  // Every byte of the expected key is read whatever the received one holds, so the time
  // tells nothing about how much of a guess was right.
  unsigned char difference = expected.size() == received.size() ? 0 : 1;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    unsigned char theirs = i < received.size() ? static_cast<unsigned char>(received[i]) : 0;
    difference |= static_cast<unsigned char>(static_cast<unsigned char>(expected[i]) ^ theirs);
  }
  return difference == 0;
}

}  // namespace shell
