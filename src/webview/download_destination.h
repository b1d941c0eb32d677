#pragma once
// Where a download that a page starts is saved: the folder, a name made safe from what the
// page suggests, and the file reserved under the first such name that is free.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "base/result.h"

namespace shell {

// The user's download folder when one is set, the home folder otherwise.
std::string download_folder(std::optional<std::string_view> user_download_folder,
                            std::string_view home_folder);

// One file name, made from the name a page suggests, that stays inside the folder and shows
// what it is: separators, control and text-direction characters become "_", invalid UTF-8 is
// replaced, leading and trailing dots and spaces go (no hidden file, no ".."), an empty name
// becomes "download", and the name is cut to `max_bytes` at a character boundary, keeping its
// extension where it can.
std::string safe_download_name(std::string_view suggested, std::size_t max_bytes);

// The candidate `number` for a safe name: the name itself for 0, then " (n)" before the
// extension: "report (1).pdf", "archive (2).tar.gz", "README (3)".
std::string numbered_name(std::string_view name, unsigned number);

// A file created empty for one download. It keeps the file open while it lives, so that the
// file's identity cannot pass to another file, even if the name is removed and made again.
class ReservedFile {
 public:
  ReservedFile(std::string path, int fd) : m_path(std::move(path)), m_fd(fd) {}
  ReservedFile(ReservedFile&& other) noexcept;
  ReservedFile& operator=(ReservedFile&& other) noexcept;
  ~ReservedFile();

  const std::string& path() const { return m_path; }

  // Removes the file if its name still names it and nothing has been written to it; a file
  // that anything else has replaced or filled is left alone.
  void release_if_unused() const;

 private:
  std::string m_path;
  int m_fd = -1;
};

// Creates the file of the first candidate of the suggested name in `folder` that is free,
// together with its companions (the name followed by each of `companion_suffixes`, files the
// engine writes beside a download). The file is created exclusively and never through a link,
// so that no existing file is replaced, whoever creates files in the folder at the same time.
// Fails when no candidate is free or the folder cannot be written.
Result<ReservedFile> reserve_download_file(std::string_view folder, std::string_view suggested,
                                           std::span<const std::string_view> companion_suffixes);

}  // namespace shell
