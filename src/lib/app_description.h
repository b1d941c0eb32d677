#pragma once
// What start-up assembles and hands to the application run beside the Context.

#include <memory>
#include <string>
#include <vector>

#include "bridge/command.h"
#include "opener/system_opener.h"

namespace shell {

struct AppDescription {
  std::string invoke_key;
  std::string bridge_transport_script;
  std::vector<std::unique_ptr<Plugin>> plugins;
  // Opens the addresses that the web view cannot show; none are opened without it.
  std::shared_ptr<opener::SystemOpener> system_opener;
  // Declines every command until start-up installs the application's handler.
  AppCommandHandler command_handler = [](Invocation&) { return false; };
  // Where the handler's commands may run.
  CommandThread command_thread = CommandThread::Ui;
};

}  // namespace shell
