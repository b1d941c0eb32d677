/*
 * Builds without LeakSanitizer have no leak check to run here.
 */
#include "base/leak_check.h"

namespace shell {

void check_leaks_before_exit() noexcept {}

}  // namespace shell
