#pragma once
// The process ends through _exit, which skips the leak check that LeakSanitizer would run
// from an exit handler. The end path calls this first, so that sanitizer builds still report
// leaks; other builds do nothing here.

namespace shell {

// Reports leaks and ends the process with the sanitizer's exit code when there are any.
void check_leaks_before_exit() noexcept;

}  // namespace shell
