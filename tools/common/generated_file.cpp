/*
 * Writes generated files so that a reader sees either the old or the new whole file, and skips
 * writing when the text is unchanged. Also renders bytes as a C++ string literal.
 */
#include "generated_file.h"

#include <cstdio>
#include <fstream>
#include <sstream>

namespace shell::tool {

namespace fs = std::filesystem;

Result<void> write_file(const fs::path& path, std::string_view content) {
  // The partial file sits in the target's directory, so the rename below swaps the whole file in
  // at once.
  const fs::path partial = path.string() + ".part";
  std::error_code ec;
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // A failed open or write leaves the stream failed, so this one check covers all three steps.
    if (!out.flush()) {
      out.close();
      fs::remove(partial, ec);
      return Error{path.string() + ": cannot write the file"};
    }
  }
  fs::rename(partial, path, ec);
  if (ec) {
    // The reason is copied before remove() reuses `ec`.
    const std::string reason = ec.message();
    fs::remove(partial, ec);
    return Error{path.string() + ": cannot write the file (" + reason + ")"};
  }
  return {};
}

Result<void> write_if_changed(const fs::path& path, std::string_view content) {
  std::ifstream in(path, std::ios::binary);
  if (in) {
    std::ostringstream current;
    current << in.rdbuf();
    // A read error falls through and rewrites the file.
    if (!in.bad() && current.view() == content)
      return {};
  }
  return write_file(path, content);
}

std::string cpp_literal(std::string_view bytes) {
  std::string out = "\"";
  for (unsigned char c : bytes) {
    if (c == '"' || c == '\\') {
      out.push_back('\\');
      out.push_back(static_cast<char>(c));
    } else if (c < 0x20 || c >= 0x7F || c == '?') {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\%03o", c);
      out += escaped;
    } else {
      out.push_back(static_cast<char>(c));
    }
  }
  return out + "\"";
}

}  // namespace shell::tool
