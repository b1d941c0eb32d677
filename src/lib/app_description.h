#pragma once
// What start-up assembles and hands to the application run beside the Context.

#include <memory>
#include <string>
#include <vector>

#include "bridge/command.h"
#include "bridge/plugins/base_directory.h"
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
  // The user's folders as the platform reads them, for the path plugin.
  UserFolders user_folders;
};

// The shipped program's application: the transport script of `invoke_key`, the opener plugin
// (opening through `system_opener`) before the core ones, and the "greet" handler.
AppDescription describe_application(std::string invoke_key,
                                    std::shared_ptr<opener::SystemOpener> system_opener,
                                    UserFolders user_folders);

}  // namespace shell
