// Placeholder until the page scripts land.
#include "bridge/script_texts.h"

namespace shell::scripts {

std::string_view global_api() { return {}; }

}  // namespace shell::scripts
