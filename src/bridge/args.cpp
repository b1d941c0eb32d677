/*
 * Reads typed arguments out of a command's payload, returning an Error whose text names the key
 * and the command instead of throwing. Every typed reader goes through find, which rejects a bytes
 * payload and separates missing required keys from absent optional ones. Type mismatches build
 * their reason from json_kind_text, which prints the offending value, with floats laid out by
 * shortest_float_text as JavaScript writes them. answer turns a reader's result into a resolve or
 * a reject on the responder.
 */
#include "bridge/args.h"

#include <charconv>
#include <limits>

#include "base/json_text.h"

namespace shell {

std::string shortest_float_text(double number) {
  // The shortest digits that read back as the number come from to_chars in scientific form;
  // they are then laid out as JavaScript writes numbers, since the page wrote them that way:
  // positional from 1e-6 up to below 1e21, with an exponent outside that range. Positional
  // whole numbers are padded with zeros, not with the exact binary value's digits: 2^64 is
  // "18446744073709552000", as JSON.stringify wrote it.
  char buffer[64];
  // Scientific form gives the shortest round-trip digits. For example, 123.0 becomes "1.23e+02".
  auto [end, ec] =
      std::to_chars(buffer, buffer + sizeof buffer, number, std::chars_format::scientific);
  std::string_view scientific(buffer, ec == std::errc() ? end - buffer : 0);
  std::size_t e = scientific.find('e');
  if (e == std::string_view::npos)
    return std::string(scientific);  // inf or nan, which JSON cannot carry

  std::string text;
  std::string_view mantissa = scientific.substr(0, e);
  if (mantissa.starts_with('-')) {
    text.push_back('-');
    mantissa.remove_prefix(1);
  }
  std::string digits;
  for (char c : mantissa)
    if (c != '.')
      digits.push_back(c);
  int exponent = 0;
  // from_chars accepts no plus sign, so it is skipped. "e+02" reads as 2, and "e-07" as -7.
  std::from_chars(scientific.data() + e + 1 + (scientific[e + 1] == '+'),
                  scientific.data() + scientific.size(), exponent);

  // The number is 0.DIGITS times ten to the power of `point`.
  const int count = static_cast<int>(digits.size());
  // With digits "123" and exponent 2, point is 3.
  const int point = exponent + 1;
  // Whole numbers get zero padding and ".0". "123" becomes "123.0", 1e20 becomes
  // "100000000000000000000.0", 2^64 becomes "18446744073709552000.0", and -0.0 becomes "-0.0".
  if (count <= point && point <= 21) {
    text += digits;
    text.append(static_cast<std::size_t>(point - count), '0');
    text += ".0";
  } else if (0 < point && point <= 21) {
    text.append(digits, 0, static_cast<std::size_t>(point));
    text.push_back('.');
    text.append(digits, static_cast<std::size_t>(point));
  } else if (-6 < point && point <= 0) {
    text += "0.";
    text.append(static_cast<std::size_t>(-point), '0');
    text += digits;
  } else {
    // For example, 1e21 becomes "1e+21" and 1.5e-7 becomes "1.5e-7".
    text.push_back(digits[0]);
    if (count > 1) {
      text.push_back('.');
      text.append(digits, 1);
    }
    text += exponent < 0 ? "e-" : "e+";
    text += std::to_string(exponent < 0 ? -exponent : exponent);
  }
  return text;
}

std::string json_kind_text(const nlohmann::json& value) {
  using Type = nlohmann::json::value_t;
  switch (value.type()) {
    case Type::null:
      return "null";
    case Type::boolean:
      return value.get<bool>() ? "boolean `true`" : "boolean `false`";
    case Type::number_integer:
      return "integer `" + std::to_string(value.get<std::int64_t>()) + "`";
    case Type::number_unsigned:
      return "integer `" + std::to_string(value.get<std::uint64_t>()) + "`";
    case Type::number_float:
      return "floating point `" + shortest_float_text(value.get<double>()) + "`";
    case Type::string:
      // The string appears with its JSON quotes and escapes, for example string "a\"b".
      return "string " + json_string_text(value.get_ref<const std::string&>());
    case Type::array:
      return "sequence";
    case Type::binary:
      return "byte array";
    case Type::object:
    case Type::discarded:
      // Objects and discarded values both fall through and are reported as "map".
      break;
  }
  return "map";
}

CommandArgs::CommandArgs(std::string_view command, const Payload& payload)
    : m_command(command), m_payload(payload) {}

// The result reads, for example, invalid args `path` for command `open`: reason.
std::string CommandArgs::invalid(std::string_view key, std::string_view reason) const {
  std::string text = "invalid args `";
  text.append(key).append("` for command `").append(m_command).append("`: ").append(reason);
  return text;
}

Error CommandArgs::wrong_type(std::string_view key, const nlohmann::json& value,
                              std::string_view expected) const {
  std::string reason = "invalid type: " + json_kind_text(value) + ", expected ";
  reason.append(expected);
  return Error{invalid(key, reason)};
}

Result<const nlohmann::json*> CommandArgs::find(std::string_view key, Presence presence) const {
  // Only the JSON alternative of the payload carries keys; any other kind fails every lookup,
  // optional ones included.
  const auto* json = std::get_if<nlohmann::json>(&m_payload);
  if (json == nullptr) {
    std::string reason = "command ";
    reason.append(m_command)
        .append(" expected a value for key ")
        .append(key)
        .append(" but the IPC call used a bytes payload");
    return Error{invalid(key, reason)};
  }
  // A payload that is not an object, such as an array or null, has no keys, so every key counts as
  // missing.
  if (json->is_object()) {
    auto found = json->find(key);
    if (found != json->end())
      return &*found;
  }
  // An absent optional key succeeds with a null pointer, which the optional readers check for
  // before dereferencing.
  if (presence == Presence::Optional)
    return static_cast<const nlohmann::json*>(nullptr);
  std::string reason = "command ";
  reason.append(m_command).append(" missing required key ").append(key);
  return Error{invalid(key, reason)};
}

Result<std::string> CommandArgs::string(std::string_view key, std::string_view expected) const {
  // The type check lives in string_ref; this copies the viewed text only on success.
  auto text = string_ref(key, expected);
  if (!text)
    return Error{text.error()};
  return std::string(*text);
}

Result<std::string_view> CommandArgs::string_ref(std::string_view key,
                                                 std::string_view expected) const {
  auto found = find(key, Presence::Required);
  if (!found)
    return Error{found.error()};
  if (!(*found)->is_string())
    return wrong_type(key, **found, expected);
  // The view points into the payload's own string and stays valid only while that JSON value is
  // alive and unchanged.
  return std::string_view((*found)->get_ref<const std::string&>());
}

Result<std::optional<std::string>> CommandArgs::optional_string(std::string_view key) const {
  auto found = find(key, Presence::Optional);
  if (!found)
    return Error{found.error()};
  // An explicit null reads the same as an absent key.
  if (*found == nullptr || (*found)->is_null())
    return std::optional<std::string>();
  if (!(*found)->is_string())
    return wrong_type(key, **found, "a string");
  return std::optional<std::string>((*found)->get<std::string>());
}

Result<std::vector<std::string>> CommandArgs::string_list(std::string_view key) const {
  auto found = find(key, Presence::Required);
  if (!found)
    return Error{found.error()};
  if (!(*found)->is_array())
    return wrong_type(key, **found, "a sequence");
  std::vector<std::string> items;
  items.reserve((*found)->size());
  // The first non-string item fails the whole list, and the error names the list's key, not the
  // item's index.
  for (const auto& item : **found) {
    if (!item.is_string())
      return wrong_type(key, item, "a string");
    items.push_back(item.get<std::string>());
  }
  return items;
}

Result<nlohmann::json> CommandArgs::value(std::string_view key) const {
  auto found = find(key, Presence::Required);
  if (!found)
    return Error{found.error()};
  return **found;
}

Result<std::optional<nlohmann::json>> CommandArgs::optional_value(std::string_view key) const {
  auto found = find(key, Presence::Optional);
  if (!found)
    return Error{found.error()};
  if (*found == nullptr || (*found)->is_null())
    return std::optional<nlohmann::json>();
  return std::optional<nlohmann::json>(**found);
}

Result<double> CommandArgs::number(std::string_view key) const {
  auto found = find(key, Presence::Required);
  if (!found)
    return Error{found.error()};
  if (!(*found)->is_number())
    return wrong_type(key, **found, "f64");
  // Integers are accepted too and converted to double, so very large ones may round.
  return (*found)->get<double>();
}

Result<std::int64_t> CommandArgs::integer(std::string_view key) const {
  auto found = find(key, Presence::Required);
  if (!found)
    return Error{found.error()};
  const nlohmann::json& item = **found;
  // nlohmann stores non-negative parsed integers as unsigned, so a 5 from the page takes the
  // branch below. Floats such as 1.0 are a wrong type here.
  if (item.is_number_integer() && !item.is_number_unsigned())
    return item.get<std::int64_t>();
  if (item.is_number_unsigned()) {
    auto number = item.get<std::uint64_t>();
    if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return static_cast<std::int64_t>(number);
    // For example, 9223372036854775808 gives: invalid value: integer `9223372036854775808`,
    // expected i64.
    return Error{invalid(key, "invalid value: " + json_kind_text(item) + ", expected i64")};
  }
  return wrong_type(key, item, "i64");
}

Result<std::uint32_t> CommandArgs::u32(std::string_view key) const {
  auto found = find(key, Presence::Required);
  if (!found)
    return Error{found.error()};
  const nlohmann::json& item = **found;
  if (!item.is_number_integer())
    return wrong_type(key, item, "u32");
  // A signed value must lie within 0 to 4294967295. For example, -1 fails with: invalid value:
  // integer `-1`, expected u32.
  bool fits = item.is_number_unsigned()
                  ? item.get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max()
                  : item.get<std::int64_t>() >= 0 &&
                        item.get<std::int64_t>() <= std::numeric_limits<std::uint32_t>::max();
  if (!fits)
    return Error{invalid(key, "invalid value: " + json_kind_text(item) + ", expected u32")};
  // The range check above makes reading either kind as uint64 exact.
  return static_cast<std::uint32_t>(item.get<std::uint64_t>());
}

Result<bool> CommandArgs::boolean(std::string_view key) const {
  auto found = find(key, Presence::Required);
  if (!found)
    return Error{found.error()};
  if (!(*found)->is_boolean())
    return wrong_type(key, **found, "a boolean");
  return (*found)->get<bool>();
}

void answer(CommandResponder& responder, Result<nlohmann::json> outcome) {
  // The value is moved out of the result rather than copied into resolve.
  if (outcome)
    resolve(responder, std::move(outcome).value());
  else
    reject(responder, outcome.error());
}

}  // namespace shell
