/*
 * Turns a page's base directory number into a folder path. A fixed table, indexed by the number
 * minus one, gives for each entry the UserFolders member to read, whether the application
 * identifier is joined below it, and an optional subfolder below that. base_directory checks the
 * range, reads that member, refuses an empty one as unavailable, and returns the folder as is or
 * joined.
 */
#include "bridge/plugins/base_directory.h"

#include <array>

#include "bridge/plugins/posix_path.h"

namespace shell {
namespace {

struct Entry {
  std::string_view name;
  // Pointer to the UserFolders member to read; one member can serve several numbers, as data does
  // for Data, LocalData, AppData, AppLocalData and AppLog.
  std::string UserFolders::*folder;
  // The application's own folder below the plain one.
  bool per_app;
  // Joined after the identifier; only AppLog sets one ("logs"), every other entry leaves it empty.
  std::string_view below;
};

// Index = base directory number - 1.
const std::array<Entry, 23> kDirectories = {{
    {"Audio", &UserFolders::audio, false, {}},
    {"Cache", &UserFolders::cache, false, {}},
    {"Config", &UserFolders::config, false, {}},
    {"Data", &UserFolders::data, false, {}},
    {"LocalData", &UserFolders::data, false, {}},
    {"Document", &UserFolders::document, false, {}},
    {"Download", &UserFolders::download, false, {}},
    {"Picture", &UserFolders::picture, false, {}},
    {"Public", &UserFolders::public_share, false, {}},
    {"Video", &UserFolders::video, false, {}},
    // The front end is compiled into the program, so its resources sit beside it.
    {"Resource", &UserFolders::executable_dir, false, {}},
    {"Temp", &UserFolders::temp, false, {}},
    {"AppConfig", &UserFolders::config, true, {}},
    {"AppData", &UserFolders::data, true, {}},
    {"AppLocalData", &UserFolders::data, true, {}},
    {"AppCache", &UserFolders::cache, true, {}},
    {"AppLog", &UserFolders::data, true, "logs"},
    {"Desktop", &UserFolders::desktop, false, {}},
    {"Executable", &UserFolders::executable_dir, false, {}},
    {"Font", &UserFolders::fonts, false, {}},
    {"Home", &UserFolders::home, false, {}},
    {"Runtime", &UserFolders::runtime, false, {}},
    {"Template", &UserFolders::templates, false, {}},
}};

}  // namespace

Result<std::string> base_directory(std::uint32_t directory, const UserFolders& folders,
                                   std::string_view identifier) {
  // Numbers are 1-based, so 0 and anything above 23 are refused; for example 24 gives "unknown
  // base directory 24".
  if (directory == 0 || directory > kDirectories.size())
    return Error{"unknown base directory " + std::to_string(directory)};
  const Entry& entry = kDirectories[directory - 1];
  const std::string& folder = folders.*entry.folder;
  if (folder.empty())
    return Error{"the " + std::string(entry.name) + " directory is not available"};
  if (!entry.per_app)
    return folder;
  // For example AppLog (17) joins the data folder, the identifier and "logs"; the other App
  // entries pass an empty third part.
  return posix_path::join({folder, std::string(identifier), std::string(entry.below)});
}

}  // namespace shell
