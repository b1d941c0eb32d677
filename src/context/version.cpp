/*
 * Parses a semantic version into SemVer: the build part after the first "+" is cut off first, then
 * the pre-release part after the first "-" in what remains, then exactly three dot-separated
 * numbers. Each failure returns an Error that quotes the text.
 */
#include "context/version.h"

#include <charconv>

namespace shell {
namespace {

// True for one or more non-empty, dot-separated identifiers of ASCII letters, digits and "-";
// "rc.1" passes, while "", "rc." and "rc..1" fail.
bool is_identifier_list(std::string_view part) {
  if (part.empty())
    return false;
  std::size_t start = 0;
  while (true) {
    std::size_t dot = part.find('.', start);
    std::string_view ident =
        part.substr(start, dot == std::string_view::npos ? part.npos : dot - start);
    if (ident.empty())
      return false;
    for (char c : ident) {
      bool ok =
          (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
      if (!ok)
        return false;
    }
    if (dot == std::string_view::npos)
      return true;
    start = dot + 1;
  }
}

// Rejects empty text, a leading zero as in "01" (a lone "0" passes), trailing characters
// from_chars leaves unread as in "1x", and values above the uint64 range, which from_chars reports
// as out of range.
Result<std::uint64_t> parse_number(std::string_view text, std::string_view what) {
  std::uint64_t value = 0;
  bool leading_zero = text.size() > 1 && text.front() == '0';
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || leading_zero || ec != std::errc{} || end != text.data() + text.size())
    return Error{"invalid " + std::string(what) + " version number '" + std::string(text) + "'"};
  return value;
}

}  // namespace

Result<SemVer> parse_version(std::string_view text) {
  SemVer version;
  std::string_view core = text;
  if (auto plus = core.find('+'); plus != std::string_view::npos) {
    version.build = std::string(core.substr(plus + 1));
    if (!is_identifier_list(version.build))
      return Error{"invalid build metadata in '" + std::string(text) + "'"};
    core = core.substr(0, plus);
  }
  // Only the first "-" splits, so "1.0.0-alpha-1" gives the pre-release "alpha-1".
  if (auto dash = core.find('-'); dash != std::string_view::npos) {
    version.pre_release = std::string(core.substr(dash + 1));
    if (!is_identifier_list(version.pre_release))
      return Error{"invalid pre-release part in '" + std::string(text) + "'"};
    core = core.substr(0, dash);
  }
  std::uint64_t* fields[] = {&version.major, &version.minor, &version.patch};
  const char* names[] = {"major", "minor", "patch"};
  for (int i = 0; i < 3; ++i) {
    std::size_t dot = core.find('.');
    if ((i < 2) == (dot == std::string_view::npos))
      return Error{"version '" + std::string(text) + "' must have three parts: major.minor.patch"};
    Result<std::uint64_t> number = parse_number(core.substr(0, dot), names[i]);
    if (!number)
      return Error{number.error()};
    *fields[i] = *number;
    core = dot == std::string_view::npos ? std::string_view{} : core.substr(dot + 1);
  }
  return version;
}

}  // namespace shell
