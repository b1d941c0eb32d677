#pragma once
// What the platform layer decides from the settings and its environment before the web view
// opens: the first address, the languages, the folder of the web view's data and whether the
// run is driven by automation.

#include <string>
#include <string_view>
#include <vector>

#include "context/context.h"

namespace shell {

// The variable that, set to "true", lets a WebDriver session drive the web view.
inline constexpr const char* kAutomationVariable = "SHELL_WEBVIEW_AUTOMATION";
// Variables that open an inspector port; cleared unless automation is on, so that an inherited
// one opens none.
inline constexpr const char* kInspectorVariables[] = {"WEBKIT_INSPECTOR_SERVER",
                                                      "WEBKIT_INSPECTOR_HTTP_SERVER"};

// The address the web view loads first: the shell's page for "index.html", a full address as
// given, any other text as a path below the shell's origin.
std::string start_address(const WindowConfig& config);

// Language tags ("en-US") from the locale names of the environment, in order ("en_US.UTF-8",
// "en_US", "en", "C"): the names with an encoding or a modifier and the "C" and "POSIX" locales
// are left out.
std::vector<std::string> language_tags(const std::vector<std::string>& locale_names);

// The folder where the web view keeps its data: the window's own, or the application's folder
// below the user's data folder.
std::string user_data_folder(const WindowConfig& config, std::string_view identifier,
                             std::string_view user_data_home);

// Whether the value of kAutomationVariable (null when unset) turns automation on.
bool automation_requested(const char* value);

}  // namespace shell
