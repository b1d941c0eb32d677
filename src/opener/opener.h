#pragma once
// The URL opener plugin "opener": open_url and reveal_item_in_dir, plus its link-click page
// script.

#include <memory>

#include "bridge/command.h"
#include "opener/system_opener.h"

namespace shell::opener {

std::unique_ptr<Plugin> make_opener_plugin(std::shared_ptr<SystemOpener> system);

}  // namespace shell::opener
