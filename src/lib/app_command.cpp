#include "lib/app_command.h"

#include "bridge/args.h"

namespace shell {
namespace {

Result<nlohmann::json> greet(const CommandArgs& args) {
  auto name = args.string("name", "a borrowed string");
  if (!name)
    return Error{name.error()};
  return nlohmann::json("Hello, " + *name + "! You've been greeted from the shell!");
}

}  // namespace

bool handle_app_command(Invocation& invocation) {
  if (invocation.command != "greet")
    return false;
  answer(*invocation.responder, greet(CommandArgs(invocation.command, invocation.payload)));
  return true;
}

}  // namespace shell
