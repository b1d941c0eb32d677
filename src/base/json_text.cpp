/*
 * Writes nlohmann JSON values as compact text into a string or a byte buffer by walking the value
 * tree directly. Strings are copied in unescaped runs, with eight bytes scanned at a time for
 * bytes that need escaping. UTF-8 is checked only when some byte has its high bit set. A string
 * that fails the check is erased and rewritten by nlohmann's serialiser with replacement, as are
 * binary and discarded values. Floats use nlohmann's own shortest-digit routine, and a size
 * estimate computed first sizes the reservation.
 */
#include "base/json_text.h"

#include <simdjson.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>

namespace shell {
namespace {

using Json = nlohmann::json;

// Output into a std::string or into bytes, with the few operations the writer needs.
template <class Out>
struct Sink {
  Out& out;
  void append(const char* data, std::size_t size) {
    // Reinterprets the chars as the buffer's element type, so one template serves both the string
    // and the Bytes buffer.
    const auto* first = reinterpret_cast<const typename Out::value_type*>(data);
    out.insert(out.end(), first, first + size);
  }
  void append(std::string_view text) { append(text.data(), text.size()); }
  void push(char c) { out.push_back(static_cast<typename Out::value_type>(c)); }
  std::size_t size() const { return out.size(); }
  // write_string uses this to roll back a partly written string to the size it recorded before
  // writing.
  void cut(std::size_t size) { out.resize(size); }
};

// What a string byte becomes: 0 for itself, 1 for a two-character escape, 2 for \u00XX.
constexpr std::array<std::uint8_t, 256> kEscapeKind = [] {
  std::array<std::uint8_t, 256> kinds{};
  for (int c = 0; c < 0x20; ++c)
    kinds[c] = 2;
  for (unsigned char c : {'\b', '\t', '\n', '\f', '\r', '"', '\\'})
    kinds[c] = 1;
  return kinds;
}();

char short_escape(unsigned char c) {
  switch (c) {
    case '\b':
      return 'b';
    case '\t':
      return 't';
    case '\n':
      return 'n';
    case '\f':
      return 'f';
    case '\r':
      return 'r';
    default:
      return static_cast<char>(c);  // '"' and '\\' escape as themselves
  }
}

// Writes `node` with nlohmann's own serialiser: the exact form for what the fast writer
// leaves to it (strings that are not UTF-8, binary values).
template <class Out>
void write_with_reference(const Json& node, Sink<Out>& sink) {
  std::string text;
  // The replace handler turns invalid UTF-8 into U+FFFD, as the fast path promises.
  nlohmann::detail::serializer<Json> serializer(nlohmann::detail::output_adapter<char>(text), ' ',
                                                Json::error_handler_t::replace);
  // No pretty printing and no ASCII escaping, so non-ASCII text stays as written, the same form
  // the fast writer produces.
  serializer.dump(node, false, false, 0);
  sink.append(text);
}

// Whether any byte of the eight in `word` is below 0x20, a double quote or a backslash: the
// bytes a JSON string escapes. Eight bytes are tested at once, so that long plain runs cost
// a few instructions per word.
bool has_escaped_byte(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  // Nonzero when some byte of v is zero. XOR with a repeated quote or backslash turns exactly
  // those bytes into zeros.
  auto has_zero = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  // Nonzero when some byte is below 0x20. For example, 0x0A minus 0x20 borrows into its high bit
  // while ~0x0A keeps it set. A byte of 0xC0 is masked off by ~word, and 0x41 leaves the high bit
  // clear.
  std::uint64_t below_space = (word - kOnes * 0x20) & ~word & kHighs;
  return (below_space | has_zero(word ^ (kOnes * '"')) | has_zero(word ^ (kOnes * '\\'))) != 0;
}

// Writes `text` as a JSON string. False, with nothing written, when it is not UTF-8.
template <class Out>
bool write_string(std::string_view text, Sink<Out>& sink) {
  const std::size_t start = sink.size();
  sink.push('"');
  // The OR of every byte seen. If no high bit is ever set, the text is ASCII and UTF-8 validation
  // is skipped.
  std::uint64_t high_bits = 0;
  // The start of the stretch of plain bytes that has not yet been appended.
  std::size_t run = 0;
  std::size_t i = 0;
  const std::size_t size = text.size();
  while (i < size) {
    // The word path runs only while eight bytes remain. A word holding an escaped byte falls to
    // the byte step below, which handles one byte, and then a full word is tried again.
    if (size - i >= 8) {
      std::uint64_t word;
      std::memcpy(&word, text.data() + i, 8);
      high_bits |= word;
      if (!has_escaped_byte(word)) {
        i += 8;
        continue;
      }
    }
    auto c = static_cast<unsigned char>(text[i]);
    high_bits |= c;
    std::uint8_t kind = kEscapeKind[c];
    ++i;
    if (kind == 0)
      continue;
    // Flushes the plain bytes before c. For a"b: at the quote, i becomes 2 and "a" is appended;
    // run becomes 2, \" is written, and the final append adds "b".
    sink.append(text.data() + run, i - 1 - run);
    run = i;
    if (kind == 1) {
      const char escape[2] = {'\\', short_escape(c)};
      sink.append(escape, 2);
    } else {
      static constexpr char kHex[] = "0123456789abcdef";
      const char escape[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 0xF]};
      sink.append(escape, 6);
    }
  }
  sink.append(text.data() + run, size - run);
  sink.push('"');
  // Validation runs after writing. A failure erases everything from the opening quote so the
  // caller can rewrite the string another way.
  if ((high_bits & 0x8080808080808080ull) && !simdjson::validate_utf8(text.data(), size)) {
    sink.cut(start);
    return false;
  }
  return true;
}

template <class Out>
void write_key(const std::string& key, Sink<Out>& sink) {
  // A key that is not UTF-8 goes through the serialiser, which replaces its bad bytes.
  if (!write_string(key, sink))
    write_with_reference(Json(key), sink);
}

template <class Out>
void write(const Json& node, Sink<Out>& sink) {
  using Type = Json::value_t;
  switch (node.type()) {
    case Type::null:
      sink.append("null");
      return;
    case Type::boolean:
      sink.append(node.get<bool>() ? std::string_view("true") : std::string_view("false"));
      return;
    case Type::number_integer:
    case Type::number_unsigned: {
      // Holds the 20 characters of the longest int64 or uint64 text.
      char digits[24];
      auto [end, error] =
          node.is_number_unsigned()
              ? std::to_chars(digits, digits + sizeof digits, node.get<std::uint64_t>())
              : std::to_chars(digits, digits + sizeof digits, node.get<std::int64_t>());
      sink.append(digits, static_cast<std::size_t>(end - digits));
      return;
    }
    case Type::number_float: {
      double number = node.get<double>();
      // NaN and the infinities become null, as nlohmann's dump writes them.
      if (!std::isfinite(number)) {
        sink.append("null");
        return;
      }
      // nlohmann's own shortest form, so that every number reads exactly as dump() writes it.
      std::array<char, 64> digits;
      char* end = nlohmann::detail::to_chars(digits.data(), digits.data() + digits.size(), number);
      sink.append(digits.data(), static_cast<std::size_t>(end - digits.data()));
      return;
    }
    case Type::string:
      if (!write_string(node.get_ref<const std::string&>(), sink))
        write_with_reference(node, sink);
      return;
    case Type::array: {
      sink.push('[');
      bool first = true;
      for (const Json& item : node.get_ref<const Json::array_t&>()) {
        if (!first)
          sink.push(',');
        first = false;
        write(item, sink);
      }
      sink.push(']');
      return;
    }
    case Type::object: {
      sink.push('{');
      bool first = true;
      // Members are written in the object's own iteration order, the order dump follows.
      for (const auto& [key, item] : node.get_ref<const Json::object_t&>()) {
        if (!first)
          sink.push(',');
        first = false;
        write_key(key, sink);
        sink.push(':');
        write(item, sink);
      }
      sink.push('}');
      return;
    }
    case Type::binary:
    case Type::discarded:
      write_with_reference(node, sink);
      return;
  }
}

template <class Out>
void append_json_to(const Json& value, Out& out) {
  // The extra sixteenth plus 16 bytes absorbs escapes that the estimate ignores. An estimate of
  // 160 reserves 186 more bytes.
  std::size_t estimate = json_size_estimate(value);
  out.reserve(out.size() + estimate + estimate / 16 + 16);
  Sink<Out> sink{out};
  write(value, sink);
}

}  // namespace

std::string json_text(const Json& value) {
  std::string text;
  append_json_to(value, text);
  return text;
}

std::string json_string_text(std::string_view text) {
  std::string out;
  out.reserve(text.size() + text.size() / 16 + 16);
  Sink<std::string> sink{out};
  if (!write_string(text, sink))
    write_with_reference(Json(std::string(text)), sink);
  return out;
}

void append_json(const Json& value, std::string& out) {
  append_json_to(value, out);
}

void append_json(const Json& value, Bytes& out) {
  append_json_to(value, out);
}

std::size_t json_size_estimate(const Json& value, std::size_t stop_at) {
  using Type = Json::value_t;
  switch (value.type()) {
    case Type::string:
      // Two quotes around the raw bytes; escapes are not counted.
      return value.get_ref<const std::string&>().size() + 2;
    case Type::array: {
      std::size_t total = 2;
      for (const Json& item : value.get_ref<const Json::array_t&>()) {
        // Each item adds one byte for a comma. For example, [1,2] estimates 2 + 25 + 25 = 52.
        total += json_size_estimate(item, stop_at) + 1;
        // Every nested call gets the same limit. Past stop_at, the returned total only shows that
        // the limit was passed.
        if (total > stop_at)
          break;
      }
      return total;
    }
    case Type::object: {
      std::size_t total = 2;
      for (const auto& [key, item] : value.get_ref<const Json::object_t&>()) {
        // Four bytes cover the key's two quotes, the colon and a comma.
        total += key.size() + 4 + json_size_estimate(item, stop_at);
        if (total > stop_at)
          break;
      }
      return total;
    }
    case Type::binary:
      // A rough allowance for the serialiser's binary form.
      return value.get_binary().size() * 4 + 32;
    default:
      // Null, booleans and numbers are all counted as 24 bytes.
      return 24;
  }
}

}  // namespace shell
