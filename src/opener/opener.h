#pragma once
// The URL opener plugin "opener": open_url and reveal_item_in_dir, plus its link-click page
// script.

#include <memory>
#include <string_view>

#include "bridge/command.h"
#include "opener/system_opener.h"

namespace shell::opener {

std::unique_ptr<Plugin> make_opener_plugin(std::shared_ptr<SystemOpener> system);

// Whether open_url, called without a program by the shell's own page in the window and web
// view of these labels, would open `url`: the same grants and the same scope.
bool admits_url(const permissions::ResolvedPermissionSet& permissions,
                std::string_view window_label, std::string_view webview_label,
                std::string_view url);

}  // namespace shell::opener
