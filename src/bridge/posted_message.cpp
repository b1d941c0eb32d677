/*
 * Turns the JSON text a page posts into a PostedMessage. The top level must be an object. "cmd"
 * and "__SHELL_INVOKE_KEY__" must be strings, and "callback" and "error" must be u32 numbers.
 * These are checked in that order, and the first failure's message is the answer. "payload"
 * defaults to null. An "options" map may add string headers and a boolean customProtocolIpcBlocked
 * flag; a null or absent entry at either level is ignored.
 */
#include "bridge/posted_message.h"

#include <utility>

#include "bridge/page_json.h"

namespace shell {
namespace {

// Only non-negative integers that nlohmann stores as unsigned and that fit in 32 bits are
// accepted. -1, 5.0 and 4294967296 all get the "expected u32" message.
Result<std::uint32_t> callback_id(const nlohmann::json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end())
    return Error{std::string("missing field `") + key + "`"};
  if (found->is_number_unsigned() && found->get<std::uint64_t>() <= 0xFFFFFFFFull)
    return static_cast<std::uint32_t>(found->get<std::uint64_t>());
  return Error{std::string("invalid value for field `") + key + "`, expected u32"};
}

// The string is moved out of the parsed object rather than copied, which is possible because the
// object is a local parse result that is no longer needed.
Result<std::string> text_field(nlohmann::json& object, const char* key) {
  auto found = object.find(key);
  if (found == object.end())
    return Error{std::string("missing field `") + key + "`"};
  if (!found->is_string())
    return Error{std::string("invalid type for field `") + key + "`, expected a string"};
  return std::move(found->get_ref<std::string&>());
}

}  // namespace

Result<PostedMessage> parse_posted_message(const std::string& text, std::string source_url) {
  Result<nlohmann::json> parsed = parse_page_json(text, text.capacity());
  if (!parsed)
    return Error{parsed.error()};
  nlohmann::json& object = *parsed;
  if (!object.is_object())
    return Error{"invalid type: expected a message object"};

  PostedMessage posted;
  BridgeMessage& message = posted.message;
  auto cmd = text_field(object, "cmd");
  if (!cmd)
    return Error{cmd.error()};
  auto callback = callback_id(object, "callback");
  if (!callback)
    return Error{callback.error()};
  auto error = callback_id(object, "error");
  if (!error)
    return Error{error.error()};
  auto key = text_field(object, "__SHELL_INVOKE_KEY__");
  if (!key)
    return Error{key.error()};
  message.cmd = std::move(*cmd);
  message.callback = *callback;
  message.error = *error;
  message.invoke_key = std::move(*key);
  message.origin = std::move(source_url);
  // An absent payload becomes a default-constructed JSON value, which is null.
  if (auto payload = object.find("payload"); payload != object.end())
    message.payload = std::move(*payload);
  else
    message.payload = nlohmann::json();

  // The checks on options, headers and the flag are nested, so a wrong type at any level stops
  // parsing with the message naming that level.
  if (auto options = object.find("options"); options != object.end() && !options->is_null()) {
    if (!options->is_object())
      return Error{"invalid type for field `options`, expected a map"};
    if (auto headers = options->find("headers"); headers != options->end() && !headers->is_null()) {
      if (!headers->is_object())
        return Error{"invalid type for field `headers`, expected a map"};
      for (auto& [name, value] : headers->items()) {
        // One non-string header value refuses the whole message, even when other headers were
        // already added.
        if (!value.is_string())
          return Error{"invalid type for header `" + name + "`, expected a string"};
        message.headers.add(name, std::move(value.get_ref<std::string&>()));
      }
    }
    if (auto blocked = options->find("customProtocolIpcBlocked");
        blocked != options->end() && !blocked->is_null()) {
      if (!blocked->is_boolean())
        return Error{"invalid type for field `customProtocolIpcBlocked`, expected a boolean"};
      // custom_protocol_blocked stays false unless the page sends a boolean here.
      posted.custom_protocol_blocked = blocked->get<bool>();
    }
  }
  return posted;
}

}  // namespace shell
