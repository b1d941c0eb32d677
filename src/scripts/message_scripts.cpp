/*
 * Builds the scripts sent to a page for each message from templates in scripts/. Each template is
 * split at its placeholders once, in a function-local static, and is then filled with views of its
 * values. Numbers go through Decimal, so writing them needs no allocation of their own. Every
 * channel record ends up as the argument of run_callback_script, and an indexed record first
 * passes through the message template along with its index.
 */
#include "scripts/message_scripts.h"

#include <charconv>

#include "base/json_text.h"
#include "scripts/script_template.h"
#include "scripts/script_texts.h"

namespace shell {
namespace {

// The decimal digits of a number, kept on the stack.
struct Decimal {
  // Ten digits hold any uint32, since the largest, 4294967295, has exactly ten. So to_chars always
  // fits, and ptr marks the end of the written digits.
  char digits[10];
  std::size_t size;
  explicit Decimal(std::uint32_t number) {
    size = static_cast<std::size_t>(std::to_chars(digits, digits + sizeof digits, number).ptr -
                                    digits);
  }
  std::string_view text() const { return {digits, size}; }
};

const ScriptTemplate& callback_template() {
  static const ScriptTemplate kTemplate(scripts::channel_callback(),
                                        {"__RAW_callback_id__", "__RAW_argument__"});
  return kTemplate;
}

const ScriptTemplate& message_template() {
  static const ScriptTemplate kTemplate(scripts::channel_message(),
                                        {"__RAW_message__", "__RAW_index__"});
  return kTemplate;
}

}  // namespace

std::string run_callback_script(std::uint32_t id, std::string_view argument) {
  return callback_template().fill({Decimal(id).text(), argument});
}

std::string bytes_as_json_array(const Bytes& bytes) {
  std::string text;
  // Each byte takes at most three digits and a comma, plus the two brackets; for {7, 255} the text
  // is "[7,255]".
  text.reserve(bytes.size() * 4 + 2);
  text.push_back('[');
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i > 0)
      text.push_back(',');
    text.append(Decimal(bytes[i]).text());
  }
  text.push_back(']');
  return text;
}

std::string bytes_buffer_expression(const Bytes& bytes) {
  static const ScriptTemplate kTemplate(scripts::channel_bytes(), {"__RAW_bytes__"});
  return kTemplate.fill({bytes_as_json_array(bytes)});
}

std::string channel_message_script(std::uint32_t id, std::string_view value,
                                   std::optional<std::uint32_t> index) {
  // Without an index the value goes to the callback as it stands; with one it is first wrapped as
  // the record of that message.
  if (!index)
    return run_callback_script(id, value);
  return run_callback_script(id, message_template().fill({value, Decimal(*index).text()}));
}

std::string channel_end_script(std::uint32_t id, std::uint32_t index) {
  static const ScriptTemplate kTemplate(scripts::channel_end(), {"__RAW_index__"});
  return run_callback_script(id, kTemplate.fill({Decimal(index).text()}));
}

std::string channel_fetch_script(std::uint32_t id, std::uint32_t data_id,
                                 std::optional<std::uint32_t> index) {
  static const ScriptTemplate kTemplate(
      scripts::channel_fetch(), {"__RAW_fetch_command__", "__RAW_id_header__", "__RAW_data_id__",
                                 "__RAW_callback_id__", "__RAW_then__"});
  // The fetched response takes the value's place. For an indexed channel it is wrapped as record
  // `index`; otherwise it is passed on bare as "response".
  std::string then = index ? message_template().fill({"response", Decimal(*index).text()})
                           : std::string("response");
  return kTemplate.fill(
      {kChannelFetchCommand, kChannelIdHeader, Decimal(data_id).text(), Decimal(id).text(), then});
}

std::string console_error_script(std::string_view text) {
  static const ScriptTemplate kTemplate(scripts::console_error(), {"__RAW_message__"});
  return kTemplate.fill({json_string_text(text)});
}

}  // namespace shell
