#include "bridge/args.h"

#include <charconv>
#include <limits>

namespace shell {
namespace {

std::string quoted(const std::string& text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace

std::string shortest_float_text(double number) {
  char buffer[64];
  auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, number);
  std::string text(buffer, ec == std::errc() ? end : buffer);
  // A whole number must still read as a floating point value, so "2" becomes "2.0"; forms
  // with an exponent or a fraction already do.
  if (text.find_first_of(".eEn") == std::string::npos)
    text += ".0";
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
      return "string " + quoted(value.get_ref<const std::string&>());
    case Type::array:
      return "sequence";
    case Type::binary:
      return "byte array";
    case Type::object:
    case Type::discarded:
      break;
  }
  return "map";
}

CommandArgs::CommandArgs(std::string_view command, const Payload& payload)
    : m_command(command), m_payload(payload) {}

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

Result<const nlohmann::json*> CommandArgs::find(std::string_view key, bool optional) const {
  const auto* json = std::get_if<nlohmann::json>(&m_payload);
  if (json == nullptr) {
    std::string reason = "command ";
    reason.append(m_command)
        .append(" expected a value for key ")
        .append(key)
        .append(" but the IPC call used a bytes payload");
    return Error{invalid(key, reason)};
  }
  if (json->is_object()) {
    auto found = json->find(key);
    if (found != json->end())
      return &*found;
  }
  if (optional)
    return static_cast<const nlohmann::json*>(nullptr);
  std::string reason = "command ";
  reason.append(m_command).append(" missing required key ").append(key);
  return Error{invalid(key, reason)};
}

Result<std::string> CommandArgs::string(std::string_view key, std::string_view expected) const {
  auto found = find(key, false);
  if (!found)
    return Error{found.error()};
  if (!(*found)->is_string())
    return wrong_type(key, **found, expected);
  return (*found)->get<std::string>();
}

Result<std::optional<std::string>> CommandArgs::optional_string(std::string_view key) const {
  auto found = find(key, true);
  if (!found)
    return Error{found.error()};
  if (*found == nullptr || (*found)->is_null())
    return std::optional<std::string>();
  if (!(*found)->is_string())
    return wrong_type(key, **found, "a string");
  return std::optional<std::string>((*found)->get<std::string>());
}

Result<std::vector<std::string>> CommandArgs::string_list(std::string_view key) const {
  auto found = find(key, false);
  if (!found)
    return Error{found.error()};
  if (!(*found)->is_array())
    return wrong_type(key, **found, "a sequence");
  std::vector<std::string> items;
  items.reserve((*found)->size());
  for (const auto& item : **found) {
    if (!item.is_string())
      return wrong_type(key, item, "a string");
    items.push_back(item.get<std::string>());
  }
  return items;
}

Result<nlohmann::json> CommandArgs::value(std::string_view key) const {
  auto found = find(key, false);
  if (!found)
    return Error{found.error()};
  return **found;
}

Result<std::optional<nlohmann::json>> CommandArgs::optional_value(std::string_view key) const {
  auto found = find(key, true);
  if (!found)
    return Error{found.error()};
  if (*found == nullptr || (*found)->is_null())
    return std::optional<nlohmann::json>();
  return std::optional<nlohmann::json>(**found);
}

Result<double> CommandArgs::number(std::string_view key) const {
  auto found = find(key, false);
  if (!found)
    return Error{found.error()};
  if (!(*found)->is_number())
    return wrong_type(key, **found, "f64");
  return (*found)->get<double>();
}

Result<std::int64_t> CommandArgs::integer(std::string_view key) const {
  auto found = find(key, false);
  if (!found)
    return Error{found.error()};
  const nlohmann::json& item = **found;
  if (item.is_number_integer() && !item.is_number_unsigned())
    return item.get<std::int64_t>();
  if (item.is_number_unsigned()) {
    auto number = item.get<std::uint64_t>();
    if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
      return static_cast<std::int64_t>(number);
    return Error{invalid(key, "invalid value: " + json_kind_text(item) + ", expected i64")};
  }
  return wrong_type(key, item, "i64");
}

Result<std::uint32_t> CommandArgs::u32(std::string_view key) const {
  auto found = find(key, false);
  if (!found)
    return Error{found.error()};
  const nlohmann::json& item = **found;
  if (!item.is_number_integer())
    return wrong_type(key, item, "u32");
  bool fits = item.is_number_unsigned()
                  ? item.get<std::uint64_t>() <= std::numeric_limits<std::uint32_t>::max()
                  : item.get<std::int64_t>() >= 0 &&
                        item.get<std::int64_t>() <= std::numeric_limits<std::uint32_t>::max();
  if (!fits)
    return Error{invalid(key, "invalid value: " + json_kind_text(item) + ", expected u32")};
  return static_cast<std::uint32_t>(item.get<std::uint64_t>());
}

Result<bool> CommandArgs::boolean(std::string_view key) const {
  auto found = find(key, false);
  if (!found)
    return Error{found.error()};
  if (!(*found)->is_boolean())
    return wrong_type(key, **found, "a boolean");
  return (*found)->get<bool>();
}

void answer(CommandResponder& responder, const Result<nlohmann::json>& outcome) {
  if (outcome)
    resolve(responder, *outcome);
  else
    reject(responder, outcome.error());
}

}  // namespace shell
