/*
 * Implements POSIX path arithmetic as pure string work. fold_segments is the shared core: it
 * splits on '/', drops empty and "." segments and folds ".." into the segment before it. normalize
 * and resolve build on it and add the root slash, the "." fallback and the trailing slash. join
 * concatenates its parts and then normalizes them. dirname and basename work back from the last
 * slash after trailing slashes are stripped, and extname reads basename's result.
 */
#include "bridge/plugins/posix_path.h"

namespace shell::posix_path {
namespace {

// What a ".." with nothing left to remove does: a relative path keeps it, an absolute one is at
// its root already.
enum class LeadingParents { Keep, Drop };

// The segments of `path` with "." and ".." folded away, joined with "/".
std::string fold_segments(std::string_view path, LeadingParents leading_parents) {
  std::vector<std::string_view> segments;
  std::size_t start = 0;
  // The loop runs while start <= size so that the text after the last slash is still read. A
  // trailing slash then yields one empty segment, which is skipped.
  while (start <= path.size()) {
    std::size_t end = path.find('/', start);
    if (end == std::string_view::npos)
      end = path.size();
    std::string_view segment = path.substr(start, end - start);
    start = end + 1;
    if (segment.empty() || segment == ".")
      continue;
    if (segment == "..") {
      // A ".." cancels only a real name, never an earlier kept "..". For example, relative
      // "a/../../b" pops "a", keeps the second "..", and ends as "../b".
      if (!segments.empty() && segments.back() != "..")
        segments.pop_back();
      else if (leading_parents == LeadingParents::Keep)
        segments.push_back(segment);
      continue;
    }
    segments.push_back(segment);
  }
  std::string result;
  for (std::string_view segment : segments) {
    if (!result.empty())
      result += '/';
    result += segment;
  }
  return result;
}

// The size check keeps a lone "/" intact, so the root is never reduced to an empty string.
std::string_view without_trailing_slashes(std::string_view path) {
  while (path.size() > 1 && path.back() == '/')
    path.remove_suffix(1);
  return path;
}

}  // namespace

bool is_absolute(std::string_view path) {
  return path.starts_with('/');
}

std::string normalize(std::string_view path) {
  if (path.empty())
    return ".";
  bool absolute = is_absolute(path);
  std::string folded = fold_segments(path, absolute ? LeadingParents::Drop : LeadingParents::Keep);
  // A relative path that folds to nothing becomes ".", so "a/.." gives ".". An absolute one such
  // as "/.." folds to "" and becomes "/" below.
  if (folded.empty() && !absolute)
    folded = ".";
  // Because an empty fold is skipped, "/" does not become "//". In the other direction, "a/b/"
  // keeps its slash as "a/b/".
  if (!folded.empty() && path.ends_with('/'))
    folded += '/';
  return absolute ? "/" + folded : folded;
}

std::string join(const std::vector<std::string>& parts) {
  std::string joined;
  for (const std::string& part : parts) {
    if (part.empty())
      continue;
    if (!joined.empty())
      joined += '/';
    joined += part;
  }
  // Skipping empty parts means ["", "a"] gives "a", not "/a". When every part is empty the result
  // is ".".
  return joined.empty() ? "." : normalize(joined);
}

std::string resolve(const std::vector<std::string>& parts, std::string_view cwd) {
  std::string resolved;
  // Parts are prepended from the right until the accumulated path turns absolute. For example,
  // ["/x", "/y", "z"] stops at "/y/z" and never reaches "/x".
  for (auto part = parts.rbegin(); part != parts.rend() && !is_absolute(resolved); ++part) {
    if (part->empty())
      continue;
    resolved = resolved.empty() ? *part : *part + "/" + resolved;
  }
  if (!is_absolute(resolved))
    resolved = std::string(cwd) + "/" + resolved;
  // The result always starts with exactly one "/". Because it is folded with Drop, a ".." past the
  // root vanishes, and no trailing slash survives.
  return "/" + fold_segments(resolved, LeadingParents::Drop);
}

// Traced examples: "/a/b/" gives "/a", "/a" gives "/" because the head is empty, "a//b" gives "a"
// because the repeated slash is trimmed, and "//" gives "/".
std::string dirname(std::string_view path) {
  if (path.empty())
    return ".";
  path = without_trailing_slashes(path);
  std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos)
    return ".";
  std::string_view head = path.substr(0, slash);
  while (!head.empty() && head.back() == '/')
    head.remove_suffix(1);
  return head.empty() ? "/" : std::string(head);
}

// The suffix is removed only when the base is longer than it: ("a.txt", ".txt") gives "a", but
// (".txt", ".txt") stays ".txt". An empty path gives "".
std::string basename(std::string_view path, std::string_view suffix) {
  path = without_trailing_slashes(path);
  if (path == "/")
    return "";
  std::size_t slash = path.rfind('/');
  std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
  if (!suffix.empty() && base.size() > suffix.size() && base.ends_with(suffix))
    base.remove_suffix(suffix.size());
  return std::string(base);
}

// Traced examples: "x.tar.gz" gives ".gz", "a." gives ".", ".a.b" gives ".b", and both ".profile"
// and "..." give "".
std::string extname(std::string_view path) {
  std::string base = basename(path);
  // Leading dots name hidden files (".profile"), not an extension.
  std::size_t first = base.find_first_not_of('.');
  if (first == std::string::npos)
    return "";
  std::size_t dot = base.rfind('.');
  if (dot == std::string::npos || dot < first)
    return "";
  return base.substr(dot);
}

}  // namespace shell::posix_path
