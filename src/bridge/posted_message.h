#pragma once
// The reader of a message a page posts through window.ipc, the bridge's fallback when the
// "ipc" scheme cannot be used: one JSON object with the call, its callback ids and the key.

#include <string>

#include "base/result.h"
#include "bridge/command.h"

namespace shell {

// A posted message: the call itself and whether a channel may carry its answer.
struct PostedMessage {
  BridgeMessage message;
  bool custom_protocol_blocked = false;
};

// Reads the message `text` that the page at `source_url` posted; the error is the reason
// the page is told. The text is parsed where it lies, its spare capacity used as padding.
Result<PostedMessage> parse_posted_message(const std::string& text, std::string source_url);

}  // namespace shell
