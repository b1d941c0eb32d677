/*
 * respond and resolve both claim the answer by swapping the atomic flag, so only the first of any
 * number of racing callers reaches deliver, which moves the sink out and calls it once.
 */
#include "bridge/command.h"

#include "base/json_text.h"

namespace shell {

CommandResult error_text(std::string_view text) {
  return ErrorReply{json_string_text(text)};
}

bool CommandResponder::respond(CommandResult result) {
  if (m_answered.exchange(true, std::memory_order_acq_rel))
    return false;
  deliver(std::move(result));
  return true;
}

bool CommandResponder::resolve(nlohmann::json value) {
  if (m_answered.exchange(true, std::memory_order_acq_rel))
    return false;
  // The base form writes the value as JSON text and passes it to deliver; a transport may override
  // this to write it elsewhere.
  deliver_value(std::move(value));
  return true;
}

void CommandResponder::deliver(CommandResult result) {
  // The sink goes with its one use, so that what it holds is released with the answer.
  Sink sink = std::move(m_sink);
  if (sink)
    sink(std::move(result));
}

void CommandResponder::deliver_value(nlohmann::json value) {
  deliver(JsonReply{json_text(value)});
}

void reject(CommandResponder& responder, std::string_view text) {
  responder.respond(error_text(text));
}

void resolve(CommandResponder& responder, nlohmann::json value) {
  responder.resolve(std::move(value));
}

}  // namespace shell
