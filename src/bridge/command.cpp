#include "bridge/command.h"

#include "bridge/json_text.h"

namespace shell {
CommandResult error_text(std::string_view text) {
  return ErrorReply{json_text(nlohmann::json(std::string(text)))};
}

bool CommandResponder::respond(CommandResult result) {
  Sink sink;
  {
    std::lock_guard lock(m_mutex);
    if (!m_sink)
      return false;
    sink = std::move(m_sink);
    m_sink = nullptr;
  }
  sink(std::move(result));
  return true;
}

bool CommandResponder::answered() const {
  std::lock_guard lock(m_mutex);
  return !m_sink;
}

void reject(CommandResponder& responder, std::string_view text) {
  responder.respond(error_text(text));
}

void resolve(CommandResponder& responder, const nlohmann::json& value) {
  responder.respond(JsonReply{json_text(value)});
}

}  // namespace shell
