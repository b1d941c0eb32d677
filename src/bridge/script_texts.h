#pragma once
// Page script texts embedded at build time.

#include <string_view>

namespace shell::scripts {

// The global API bundle that defines __SHELL__.
std::string_view global_api();

}  // namespace shell::scripts
