#pragma once
// A fixed set of user folders, the same on every machine: some folders missing (the runtime
// folder and most XDG user folders), as they may be.

#include "bridge/plugins/base_directory.h"

namespace shell::testing {

inline UserFolders sample_user_folders() {
  UserFolders folders;
  folders.home = "/home/u";
  folders.config = "/home/u/.config";
  folders.data = "/home/u/.local/share";
  folders.cache = "/home/u/.cache";
  folders.temp = "/tmp";
  folders.executable_dir = "/opt/tarnivo";
  folders.fonts = "/home/u/.local/share/fonts";
  folders.download = "/home/u/Downloads";
  return folders;
}

}  // namespace shell::testing
