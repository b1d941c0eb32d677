#include "bridge/json_text.h"

#include <simdjson.h>

#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>

namespace shell {
namespace {

using Json = nlohmann::json;

// Texts up to this size reuse one parser per thread; a larger one gets a parser of its own,
// so that no thread keeps buffers sized for the largest text it ever parsed.
constexpr std::size_t kReusedParserCapacity = std::size_t{1} << 20;

// Refuses nesting beyond kMaxJsonDepth without parsing; strings are skipped so that their
// brackets do not count.
bool json_depth_within_limit(std::string_view text) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (in_string) {
      if (c == '\\')
        ++i;
      else if (c == '"')
        in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      if (++depth > kMaxJsonDepth)
        return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return true;
}

Error too_deep() {
  return Error{"JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels"};
}

// The reference parser: its result, or its error text, is what the bridge answers.
Result<Json> parse_with_reference(std::string_view text) {
  if (!json_depth_within_limit(text))
    return too_deep();
  try {
    return Json::parse(text);
  } catch (const Json::exception& error) {
    return Error{error.what()};
  }
}

// Copies a validated document into nlohmann's form, with the reference parser's number
// types: a number without fraction or exponent is unsigned when not negative, signed when
// negative, and a double otherwise. False when the nesting is too deep.
bool convert(simdjson::dom::element element, Json& out, std::size_t depth) {
  using Type = simdjson::dom::element_type;
  switch (element.type()) {
    case Type::ARRAY: {
      if (++depth > kMaxJsonDepth)
        return false;
      out = Json::array();
      auto& items = out.get_ref<Json::array_t&>();
      simdjson::dom::array array = element.get_array().value_unsafe();
      for (simdjson::dom::element item : array)
        if (!convert(item, items.emplace_back(), depth))
          return false;
      return true;
    }
    case Type::OBJECT: {
      if (++depth > kMaxJsonDepth)
        return false;
      out = Json::object();
      auto& members = out.get_ref<Json::object_t&>();
      simdjson::dom::object object = element.get_object().value_unsafe();
      // A repeated key keeps its last value, as with the reference parser.
      for (simdjson::dom::key_value_pair member : object)
        if (!convert(member.value, members[std::string(member.key)], depth))
          return false;
      return true;
    }
    case Type::STRING:
      out = std::string(element.get_string().value_unsafe());
      return true;
    case Type::INT64: {
      std::int64_t number = element.get_int64().value_unsafe();
      if (number >= 0)
        out = static_cast<std::uint64_t>(number);
      else
        out = number;
      return true;
    }
    case Type::UINT64:
      out = element.get_uint64().value_unsafe();
      return true;
    case Type::DOUBLE:
      out = element.get_double().value_unsafe();
      return true;
    case Type::BOOL:
      out = element.get_bool().value_unsafe();
      return true;
    case Type::NULL_VALUE:
      out = nullptr;
      return true;
  }
  return true;
}

simdjson::dom::parser& reused_parser() {
  thread_local simdjson::dom::parser parser;
  return parser;
}

// Output into a std::string or into bytes, with the few operations the writer needs.
template <class Out>
struct Sink {
  Out& out;
  void append(const char* data, std::size_t size) {
    const auto* first = reinterpret_cast<const typename Out::value_type*>(data);
    out.insert(out.end(), first, first + size);
  }
  void append(std::string_view text) { append(text.data(), text.size()); }
  void push(char c) { out.push_back(static_cast<typename Out::value_type>(c)); }
  std::size_t size() const { return out.size(); }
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
  nlohmann::detail::serializer<Json> serializer(nlohmann::detail::output_adapter<char>(text), ' ',
                                                Json::error_handler_t::replace);
  serializer.dump(node, false, false, 0);
  sink.append(text);
}

// Whether any byte of the eight in `word` is below 0x20, a double quote or a backslash: the
// bytes a JSON string escapes. Eight bytes are tested at once, so that long plain runs cost
// a few instructions per word.
bool has_escaped_byte(std::uint64_t word) {
  constexpr std::uint64_t kOnes = 0x0101010101010101ull;
  constexpr std::uint64_t kHighs = 0x8080808080808080ull;
  auto has_zero = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
  std::uint64_t below_space = (word - kOnes * 0x20) & ~word & kHighs;
  return (below_space | has_zero(word ^ (kOnes * '"')) | has_zero(word ^ (kOnes * '\\'))) != 0;
}

// Writes `text` as a JSON string. False, with nothing written, when it is not UTF-8.
template <class Out>
bool write_string(std::string_view text, Sink<Out>& sink) {
  const std::size_t start = sink.size();
  sink.push('"');
  std::uint64_t high_bits = 0;
  std::size_t run = 0;
  std::size_t i = 0;
  const std::size_t size = text.size();
  while (i < size) {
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
  if ((high_bits & 0x8080808080808080ull) && !simdjson::validate_utf8(text.data(), size)) {
    sink.cut(start);
    return false;
  }
  return true;
}

template <class Out>
void write_key(const std::string& key, Sink<Out>& sink) {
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
  std::size_t estimate = json_size_estimate(value);
  out.reserve(out.size() + estimate + estimate / 16 + 16);
  Sink<Out> sink{out};
  write(value, sink);
}

}  // namespace

Result<Json> parse_page_json(std::string_view text) {
  return parse_page_json(text, text.size());
}

Result<Json> parse_page_json(std::string_view text, std::size_t readable) {
  // A negative zero is the one number the fast parser cannot tell apart from its positive
  // twin, while the reference parser keeps it signed; such texts take the reference path.
  if (text.find("-0") == std::string_view::npos) {
    std::unique_ptr<simdjson::dom::parser> own;
    simdjson::dom::parser* parser = &reused_parser();
    if (text.size() > kReusedParserCapacity) {
      own = std::make_unique<simdjson::dom::parser>();
      parser = own.get();
    }
    bool padded = readable >= text.size() + simdjson::SIMDJSON_PADDING;
    simdjson::dom::element root;
    if (parser->parse(text.data(), text.size(), !padded).get(root) == simdjson::SUCCESS) {
      Json value;
      if (!convert(root, value, 0))
        return too_deep();
      return value;
    }
  }
  // Whatever the fast parser refuses, the reference parser decides: it accepts a few texts
  // the fast one does not (numbers beyond 64 bits, a leading byte-order mark), and its error
  // texts are the ones pages see.
  return parse_with_reference(text);
}

std::string json_text(const Json& value) {
  std::string text;
  append_json_to(value, text);
  return text;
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
      return value.get_ref<const std::string&>().size() + 2;
    case Type::array: {
      std::size_t total = 2;
      for (const Json& item : value.get_ref<const Json::array_t&>()) {
        total += json_size_estimate(item, stop_at) + 1;
        if (total > stop_at)
          break;
      }
      return total;
    }
    case Type::object: {
      std::size_t total = 2;
      for (const auto& [key, item] : value.get_ref<const Json::object_t&>()) {
        total += key.size() + 4 + json_size_estimate(item, stop_at);
        if (total > stop_at)
          break;
      }
      return total;
    }
    case Type::binary:
      return value.get_binary().size() * 4 + 32;
    default:
      return 24;
  }
}

// The JSON text goes inside a single-quoted string literal, where only the backslash, the quote
// itself and line breaks are special. JSON escapes every control character inside its strings,
// but a text may hold line breaks between its tokens, which stay whitespace for JSON.parse.
std::string json_parse_expression(std::string_view json_text) {
  std::string expression = "JSON.parse('";
  expression.reserve(json_text.size() + json_text.size() / 8 + 16);
  for (char c : json_text) {
    if (c == '\n') {
      expression += "\\n";
      continue;
    }
    if (c == '\r') {
      expression += "\\r";
      continue;
    }
    if (c == '\\' || c == '\'')
      expression.push_back('\\');
    expression.push_back(c);
  }
  expression += "')";
  return expression;
}

bool json_may_name_proto(std::string_view json_text) {
  return json_text.find("\"__proto__\"") != std::string_view::npos ||
         json_text.find("\\u") != std::string_view::npos;
}

std::string json_value_expression(std::string_view json_text) {
  if (json_may_name_proto(json_text))
    return json_parse_expression(json_text);
  return std::string(json_text);
}

}  // namespace shell
