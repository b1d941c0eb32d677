/*
 * Fills an AppDescription for the shipped program. The opener plugin gets the same system opener
 * that is stored on the description, and the greet handler comes with its thread setting.
 */
#include "lib/app_description.h"

#include <utility>

#include "lib/app_command.h"
#include "opener/opener.h"
#include "scripts/page_scripts.h"

namespace shell {

AppDescription describe_application(std::string invoke_key,
                                    std::shared_ptr<opener::SystemOpener> system_opener,
                                    UserFolders user_folders) {
  AppDescription description;
  description.invoke_key = std::move(invoke_key);
  // Reads the field, not the parameter, which the line above has already moved from; the same
  // holds for system_opener below.
  description.bridge_transport_script = bridge_transport_script(description.invoke_key);
  description.system_opener = std::move(system_opener);
  description.plugins.push_back(opener::make_opener_plugin(description.system_opener));
  description.command_handler = handle_app_command;
  description.command_thread = kAppCommandThread;
  description.user_folders = std::move(user_folders);
  return description;
}

}  // namespace shell
