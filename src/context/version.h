#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/result.h"

namespace shell {

struct SemVer {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::string pre_release;
  std::string build;
  friend bool operator==(const SemVer&, const SemVer&) = default;
};

// "major.minor.patch", then optionally "-" and a pre-release part, then "+" and a build part.
Result<SemVer> parse_version(std::string_view text);

}  // namespace shell
