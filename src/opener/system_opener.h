#pragma once
// The operating system's side of the opener: what actually opens a target or shows files.
// Kept behind this interface so that the decisions about what to open can be tested without
// launching anything.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "lib/result.h"

namespace shell::opener {

class SystemOpener {
 public:
  virtual ~SystemOpener() = default;

  // Opens `target` (a URL or a path) with the user's default program, or with the program
  // `with` when one is given. Called on a worker thread; may block until the launch is done.
  virtual Result<void> open(const std::string& target, const std::optional<std::string>& with) = 0;

  // Shows `items`, absolute paths that all lie directly in the folder `parent`, selected in the
  // file manager. Called on a worker thread.
  virtual Result<void> show_items(const std::string& parent,
                                  const std::vector<std::string>& items) = 0;
};

// The desktop's own opener (GIO's default handlers and the file manager's bus interface).
// Defined by the platform layer; making it costs nothing until the first use.
std::shared_ptr<SystemOpener> make_system_opener();

}  // namespace shell::opener
