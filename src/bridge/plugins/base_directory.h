#pragma once
// The user's well-known folders and the numbered base directories that pages name them by.

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace shell {

// Absolute paths; empty where the system has none (no runtime folder, no XDG user folder).
// The platform layer reads them at start-up; the core only looks them up.
struct UserFolders {
  std::string home, config, data, cache, runtime, temp, executable_dir, fonts;
  std::string audio, desktop, document, download, picture, public_share, templates, video;
};

// Base directory numbers: 1 Audio, 2 Cache, 3 Config, 4 Data, 5 LocalData, 6 Document,
// 7 Download, 8 Picture, 9 Public, 10 Video, 11 Resource, 12 Temp, 13 AppConfig, 14 AppData,
// 15 AppLocalData, 16 AppCache, 17 AppLog, 18 Desktop, 19 Executable, 20 Font, 21 Home,
// 22 Runtime, 23 Template. The App folders are the plain ones joined with the identifier.
Result<std::string> base_directory(std::uint32_t directory, const UserFolders& folders,
                                   std::string_view identifier);

}  // namespace shell
