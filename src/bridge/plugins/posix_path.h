#pragma once
// Path arithmetic with POSIX rules, on text only: nothing here looks at the file system.

#include <string>
#include <string_view>
#include <vector>

namespace shell::posix_path {

bool is_absolute(std::string_view path);
// Removes "." segments, folds ".." into the segment before it and repeated slashes into one.
// ".." above the root of an absolute path is dropped; a relative path keeps it. A trailing
// slash is kept, and an empty path is ".".
std::string normalize(std::string_view path);
// The non-empty parts joined with "/" and normalized; "." when nothing remains.
std::string join(const std::vector<std::string>& parts);
// From the last part backwards until one is absolute, on top of `cwd`; normalized, without a
// trailing slash.
std::string resolve(const std::vector<std::string>& parts, std::string_view cwd);
// Everything before the last segment: "." when there is none, "/" for the root.
std::string dirname(std::string_view path);
// The last segment without trailing slashes, and without `suffix` when it ends with it and
// is longer than it.
std::string basename(std::string_view path, std::string_view suffix = {});
// The last segment's text from its last "." on; empty when it has none beyond leading dots.
std::string extname(std::string_view path);

}  // namespace shell::posix_path
