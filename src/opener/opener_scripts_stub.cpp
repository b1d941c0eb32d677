// Placeholder until the opener lands.
#include "opener/opener_scripts.h"

namespace shell::opener {

std::string_view global_script() { return {}; }
std::string_view link_click_script() { return {}; }

}  // namespace shell::opener
