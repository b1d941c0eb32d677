#pragma once
// The text of an operating system error as the opener reports it.

#include <string>

namespace shell::opener {

// The system's message for an errno value, then " (os error N)". Only errno values belong
// here: errors of other libraries carry codes of their own and are reported by their message.
std::string os_error_text(int errno_value);

}  // namespace shell::opener
