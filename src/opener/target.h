#pragma once
// How the opener reads the target it is asked to open.

#include <string_view>

namespace shell::opener {

// True when `target` names a file by its path: only an absolute path does. Any other text is
// an address for the default handler of its scheme, a file URI included, and a relative text
// is never looked up in the current folder: "https:/example.test/" goes to the browser even
// where a folder "https:" happens to exist.
constexpr bool is_file_path(std::string_view target) {
  return target.starts_with('/');
}

}  // namespace shell::opener
