#pragma once
// Worker threads for command work that must not hold up the UI thread.

#include <functional>

namespace shell {

// Runs `task` on a worker of the process-wide pool. The pool is made on first use with one
// worker per logical processor (at least one) and lives until the process ends. Which worker
// runs a task, and in which order queued tasks start, is not fixed.
void spawn_task(std::function<void()> task);

}  // namespace shell
