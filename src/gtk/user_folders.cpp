/*
 * Gathers the current user's folders from GLib into one UserFolders value. Most entries come
 * straight from GLib's XDG lookups. The runtime folder comes only from a non-empty
 * XDG_RUNTIME_DIR. The executable's folder comes from the /proc/self/exe link, and the fonts
 * folder is derived from the data folder.
 */
#include "gtk/user_folders.h"

#include <glib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "bridge/plugins/posix_path.h"

namespace shell::gtk {
namespace {

// Gives an empty string when GLib knows no such special folder, so the caller never holds a null
// pointer.
std::string special(GUserDirectory directory) {
  const char* path = g_get_user_special_dir(directory);
  return path ? path : "";
}

}  // namespace

UserFolders current_user_folders() {
  UserFolders folders;
  folders.home = g_get_home_dir();
  folders.config = g_get_user_config_dir();
  folders.data = g_get_user_data_dir();
  folders.cache = g_get_user_cache_dir();
  // GLib falls back to the cache folder when XDG_RUNTIME_DIR is unset; this program reports
  // no runtime folder instead, as there is none.
  if (const char* runtime = g_getenv("XDG_RUNTIME_DIR"); runtime && *runtime)
    folders.runtime = runtime;
  folders.temp = g_get_tmp_dir();
  std::error_code error;
  // The error_code overload does not throw; if the link cannot be read, executable_dir keeps its
  // default.
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error)
    folders.executable_dir = exe.parent_path().string();
  folders.fonts = posix_path::join({folders.data, "fonts"});
  folders.audio = special(G_USER_DIRECTORY_MUSIC);
  folders.desktop = special(G_USER_DIRECTORY_DESKTOP);
  folders.document = special(G_USER_DIRECTORY_DOCUMENTS);
  folders.download = special(G_USER_DIRECTORY_DOWNLOAD);
  folders.picture = special(G_USER_DIRECTORY_PICTURES);
  folders.public_share = special(G_USER_DIRECTORY_PUBLIC_SHARE);
  folders.templates = special(G_USER_DIRECTORY_TEMPLATES);
  folders.video = special(G_USER_DIRECTORY_VIDEOS);
  return folders;
}

}  // namespace shell::gtk
