/*
 * Runs LeakSanitizer's leak check on request, before the process ends without exit handlers.
 */
#include <sanitizer/lsan_interface.h>

#include "base/leak_check.h"

namespace shell {

void check_leaks_before_exit() noexcept {
  __lsan_do_leak_check();
}

}  // namespace shell
