#pragma once
// The application's own commands: every command whose name does not begin with "plugin:".

#include "bridge/command.h"

namespace shell {

// Serves "greet" and declines every other name. True when the call was taken and answered.
bool handle_app_command(Invocation& invocation);
// Greeting touches neither the window nor the web view, so it may run on any thread.
inline constexpr CommandThread kAppCommandThread = CommandThread::Any;

}  // namespace shell
