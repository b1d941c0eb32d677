#pragma once
// The operating system's side of the opener: what actually opens a target or shows files.
// Kept behind this interface so that the decisions about what to open can be tested without
// launching anything.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/result.h"

namespace shell::opener {

// Receives the outcome of one request. It is called exactly once, on whichever thread the
// request ends on, also when the request cannot run any more (the event loop has ended).
using OpenDone = std::function<void(Result<void>)>;

class SystemOpener {
 public:
  virtual ~SystemOpener() = default;

  // Opens `target` with the user's default program, or with the program `with` when one is
  // given. Only an absolute path or a file URI is taken for a file; any other text is an
  // address for the default handler of its scheme. Returns without waiting for the launch:
  // the lookup and the launch run on a worker, and `done` follows there once the program has
  // been started or has failed to start. Callable from any thread.
  virtual void open(std::string target, std::optional<std::string> with, OpenDone done) = 0;

  // Shows `items`, absolute paths that all lie directly in the folder `parent`, selected in the
  // file manager. Returns at once; `done` follows.
  virtual void show_items(std::string parent, std::vector<std::string> items, OpenDone done) = 0;
};

// The desktop's own opener (GIO's default handlers and the file manager's bus interface).
// Defined by the platform layer; making it costs nothing until the first use.
std::shared_ptr<SystemOpener> make_system_opener();

}  // namespace shell::opener
