#include "lib/app_command.h"

#include "bridge/args.h"

namespace shell {
namespace {

Result<nlohmann::json> greet(const CommandArgs& args) {
  auto name = args.string_ref("name", "a borrowed string");
  if (!name)
    return Error{name.error()};
  // Built in one buffer and moved into the value: a page may send a name of megabytes.
  constexpr std::string_view kBefore = "Hello, ";
  constexpr std::string_view kAfter = "! You've been greeted from the shell!";
  std::string greeting;
  greeting.reserve(kBefore.size() + name->size() + kAfter.size());
  greeting.append(kBefore).append(*name).append(kAfter);
  return nlohmann::json(std::move(greeting));
}

}  // namespace

bool handle_app_command(Invocation& invocation) {
  if (invocation.command != "greet")
    return false;
  answer(*invocation.responder, greet(CommandArgs(invocation.command, invocation.payload)));
  return true;
}

}  // namespace shell
