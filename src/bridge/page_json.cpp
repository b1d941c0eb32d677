#include "bridge/page_json.h"

#include <simdjson.h>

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

}  // namespace shell
