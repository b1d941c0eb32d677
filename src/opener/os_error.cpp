#include "opener/os_error.h"

#include <string.h>

namespace shell::opener {

std::string os_error_text(int errno_value) {
  // The GNU strerror_r: thread-safe, and it returns the message, which may or may not be the
  // buffer it was given.
  char buffer[256];
  const char* message = ::strerror_r(errno_value, buffer, sizeof buffer);
  return std::string(message) + " (os error " + std::to_string(errno_value) + ")";
}

}  // namespace shell::opener
