/*
 * Turns the window settings and environment values into the first address, language tags, data
 * folder and automation switch the platform starts with.
 */
#include "webview/launch.h"

#include <cstring>

#include "base/origin.h"

namespace shell {

std::string start_address(const WindowConfig& config) {
  std::string origin = std::string(kPageOrigin) + "/";
  if (config.url == "index.html")
    return origin;
  if (config.url.find("://") != std::string::npos)
    return config.url;
  return origin + (config.url.starts_with('/') ? config.url.substr(1) : config.url);
}

std::vector<std::string> language_tags(const std::vector<std::string>& locale_names) {
  std::vector<std::string> tags;
  for (std::string tag : locale_names) {
    // Each name is a copy, so underscores become hyphens without touching the input; "en_US" gives
    // "en-US".
    if (tag == "C" || tag == "POSIX" || tag.find_first_of(".@") != std::string::npos)
      continue;
    for (char& c : tag)
      if (c == '_')
        c = '-';
    tags.push_back(std::move(tag));
  }
  return tags;
}

std::string user_data_folder(const WindowConfig& config, std::string_view identifier,
                             std::string_view user_data_home) {
  if (config.data_directory)
    return *config.data_directory;
  std::string folder(user_data_home);
  folder += '/';
  folder += identifier;
  return folder;
}

bool automation_requested(const char* value) {
  // Only the exact text "true" counts; "TRUE", "1" or unset leave automation off.
  return value && std::strcmp(value, "true") == 0;
}

}  // namespace shell
