#pragma once
// The user's folders as GLib reads them (XDG rules), for the core plugins.

#include "bridge/plugins/base_directory.h"

namespace shell::gtk {

// The folders of the user running the program. Read once at start-up.
UserFolders current_user_folders();

}  // namespace shell::gtk
