#pragma once
// One reader for the arguments of every command, so that every command words a bad argument
// the same way: "invalid args `{key}` for command `{command}`: {reason}".

#include <cstdint>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "bridge/command.h"

namespace shell {

// How a JSON value is named when it has the wrong type: "null", "boolean `true`",
// "integer `5`", "floating point `2.0`", "string \"x\"", "sequence" or "map".
std::string json_kind_text(const nlohmann::json& value);

// The shortest decimal form that reads back as `number`, with ".0" after a whole number,
// written as JavaScript writes numbers: an exponent below 1e-6 and from 1e21 on ("1e+21").
std::string shortest_float_text(double number);

class CommandArgs {
 public:
  // Neither the command name nor the payload is copied: both must outlive the reader.
  CommandArgs(std::string_view command, const Payload& payload);

  Result<std::string> string(std::string_view key, std::string_view expected = "a string") const;
  // The same string, read where it lies in the payload rather than copied out.
  Result<std::string_view> string_ref(std::string_view key,
                                      std::string_view expected = "a string") const;
  // Absent or null gives nullopt.
  Result<std::optional<std::string>> optional_string(std::string_view key) const;
  Result<std::vector<std::string>> string_list(std::string_view key) const;
  Result<nlohmann::json> value(std::string_view key) const;
  // Absent or null gives nullopt.
  Result<std::optional<nlohmann::json>> optional_value(std::string_view key) const;
  Result<double> number(std::string_view key) const;
  Result<std::int64_t> integer(std::string_view key) const;
  Result<std::uint32_t> u32(std::string_view key) const;
  Result<bool> boolean(std::string_view key) const;

  // The full invalid-arguments text for `key` with `reason`.
  std::string invalid(std::string_view key, std::string_view reason) const;

 private:
  enum class Presence { Required, Optional };
  // The value under `key`, or the refusal for a bytes payload or a missing key. A null pointer
  // with no error means the key is absent and may be.
  Result<const nlohmann::json*> find(std::string_view key, Presence presence) const;
  Error wrong_type(std::string_view key, const nlohmann::json& value,
                   std::string_view expected) const;

  std::string_view m_command;
  const Payload& m_payload;
};

// Answers a command from a reader's outcome: the value resolves the call, the text rejects it.
void answer(CommandResponder& responder, Result<nlohmann::json> outcome);

}  // namespace shell
