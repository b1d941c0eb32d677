#pragma once

#include <string_view>

namespace shell::opener {

// The opener's part of the global API (adds `opener` to __SHELL__).
std::string_view global_script();
// The link-click script every page receives.
std::string_view link_click_script();

}  // namespace shell::opener
