#include "webview/download_destination.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <utility>

#include "base/text.h"

namespace shell {
namespace {

constexpr std::string_view kFallbackName = "download";
// Enough for any folder a person fills by hand; a page that has taken all of them gets no
// further file.
constexpr unsigned kMaxNumber = 9999;
constexpr std::size_t kMaxFileName = 255;  // NAME_MAX of the usual Linux file systems
// Longer text after the last dot is no extension worth keeping when the name must be cut.
constexpr std::size_t kMaxKeptExtension = 16;

bool is_continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// The byte length of a UTF-8 character at the start of `text` that must not appear in a
// file name (C0 and C1 controls, DEL, the path separators, and the marks that reorder text
// and so disguise an extension), or 0.
std::size_t unwanted_character(std::string_view text) {
  const auto byte = [&](std::size_t i) {
    return i < text.size() ? static_cast<unsigned char>(text[i]) : 0;
  };
  const unsigned char lead = byte(0);
  if (lead < 0x20 || lead == 0x7F || lead == '/' || lead == '\\')
    return 1;
  if (lead == 0xC2 && byte(1) >= 0x80 && byte(1) <= 0x9F)
    return 2;  // U+0080 to U+009F
  if (lead == 0xE2 && byte(1) == 0x80 &&
      (byte(2) == 0x8E || byte(2) == 0x8F || (byte(2) >= 0xAA && byte(2) <= 0xAE)))
    return 3;  // U+200E, U+200F, U+202A to U+202E
  if (lead == 0xE2 && byte(1) == 0x81 && byte(2) >= 0xA6 && byte(2) <= 0xA9)
    return 3;  // U+2066 to U+2069
  return 0;
}

// The longest prefix of `text` of at most `max_bytes` that ends at a character boundary.
std::string_view cut(std::string_view text, std::size_t max_bytes) {
  if (text.size() <= max_bytes)
    return text;
  std::size_t end = max_bytes;
  while (end > 0 && is_continuation(text[end]))
    --end;
  return text.substr(0, end);
}

// Where the extension of a safe name begins: its last dot, or the dot of ".tar" before it,
// so that "a.tar.gz" numbers as "a (1).tar.gz". No dot at the start (safe names have none
// there), and no extension with a space in it: "version 1.2 notes" has none.
std::size_t extension_start(std::string_view name) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0 || name.find(' ', dot) != std::string_view::npos)
    return name.size();
  std::string_view stem = name.substr(0, dot);
  if (stem.size() > 4) {
    std::string tail(stem.substr(stem.size() - 4));
    for (char& c : tail)
      c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    if (tail == ".tar")
      return dot - 4;
  }
  return dot;
}

bool exists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0 || errno != ENOENT;
}

}  // namespace

std::string download_folder(std::optional<std::string_view> user_download_folder,
                            std::string_view home_folder) {
  if (user_download_folder && !user_download_folder->empty())
    return std::string(*user_download_folder);
  return std::string(home_folder);
}

std::string safe_download_name(std::string_view suggested, std::size_t max_bytes) {
  const std::string valid = utf8_lossy(suggested);
  std::string name;
  name.reserve(valid.size());
  for (std::size_t at = 0; at < valid.size();) {
    std::string_view rest = std::string_view(valid).substr(at);
    if (std::size_t length = unwanted_character(rest)) {
      name.push_back('_');
      at += length;
    } else {
      name.push_back(valid[at]);
      ++at;
    }
  }
  const auto trimmed = [](char c) { return c == '.' || c == ' '; };
  std::size_t first = 0;
  while (first < name.size() && trimmed(name[first]))
    ++first;
  std::size_t last = name.size();
  while (last > first && trimmed(name[last - 1]))
    --last;
  name = name.substr(first, last - first);
  if (name.empty())
    name = kFallbackName;

  if (name.size() <= max_bytes)
    return name;
  std::size_t dot = extension_start(name);
  std::string_view extension = std::string_view(name).substr(dot);
  if (extension.size() > kMaxKeptExtension || extension.size() >= max_bytes)
    return std::string(cut(name, max_bytes));
  std::string_view stem = cut(std::string_view(name).substr(0, dot), max_bytes - extension.size());
  return std::string(stem) + std::string(extension);
}

std::string numbered_name(std::string_view name, unsigned number) {
  if (number == 0)
    return std::string(name);
  std::size_t dot = extension_start(name);
  return std::string(name.substr(0, dot)) + " (" + std::to_string(number) + ")" +
         std::string(name.substr(dot));
}

Result<ReservedFile> reserve_download_file(std::string_view folder, std::string_view suggested,
                                           std::span<const std::string_view> companion_suffixes) {
  std::size_t longest_suffix = 0;
  for (std::string_view suffix : companion_suffixes)
    longest_suffix = std::max(longest_suffix, suffix.size());
  // Room for the longest companion and the longest number.
  const std::size_t max_name = kMaxFileName - longest_suffix - sizeof(" (9999)") + 1;
  const std::string name = safe_download_name(suggested, max_name);
  const std::string prefix = std::string(folder) + "/";

  for (unsigned number = 0; number <= kMaxNumber; ++number) {
    std::string path = prefix + numbered_name(name, number);
    bool companion_taken = false;
    for (std::string_view suffix : companion_suffixes)
      companion_taken = companion_taken || exists(path + std::string(suffix));
    if (companion_taken)
      continue;
    int fd = ::open(path.c_str(), O_RDONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd >= 0)
      return ReservedFile(std::move(path), fd);
    if (errno != EEXIST)
      return Error{"cannot create a file in " + std::string(folder)};
  }
  return Error{"no free name for a download in " + std::string(folder)};
}

ReservedFile::ReservedFile(ReservedFile&& other) noexcept
    : m_path(std::move(other.m_path)), m_fd(std::exchange(other.m_fd, -1)) {}

ReservedFile& ReservedFile::operator=(ReservedFile&& other) noexcept {
  if (this != &other) {
    if (m_fd >= 0)
      ::close(m_fd);
    m_path = std::move(other.m_path);
    m_fd = std::exchange(other.m_fd, -1);
  }
  return *this;
}

ReservedFile::~ReservedFile() {
  if (m_fd >= 0)
    ::close(m_fd);
}

void ReservedFile::release_if_unused() const {
  struct stat held;
  struct stat named;
  if (m_fd < 0 || ::fstat(m_fd, &held) != 0 || ::lstat(m_path.c_str(), &named) != 0)
    return;
  // The open file cannot give its inode number to another file, so equal numbers mean the
  // name still names this very file.
  if (held.st_dev == named.st_dev && held.st_ino == named.st_ino && held.st_size == 0)
    ::unlink(m_path.c_str());
}

}  // namespace shell
