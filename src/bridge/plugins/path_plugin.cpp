// "path": base directories of this user and POSIX path arithmetic.

#include <filesystem>
#include <system_error>

#include "bridge/plugins/base_directory.h"
#include "bridge/plugins/command_table.h"
#include "bridge/plugins/plugin_factories.h"
#include "bridge/plugins/posix_path.h"

namespace shell::plugins {
namespace {

using Json = nlohmann::json;

// The path reader of commands taking one "path".
template <class Function>
CommandFunction on_path(Function function) {
  // The invocation is ignored. When reading "path" fails, that error is returned unchanged and
  // `function` never runs.
  return [function](Invocation&, const CommandArgs& args) -> Result<Json> {
    auto path = args.string("path");
    if (!path)
      return Error{path.error()};
    // The JSON value takes the type of whatever the function returns, so is_absolute yields a JSON
    // boolean and the other commands yield strings.
    return Json(function(*path));
  };
}

}  // namespace

std::unique_ptr<Plugin> make_path_plugin(const CorePluginContext& context) {
  std::map<std::string, CommandFunction, std::less<>> commands;
  // The identifier and user folders are captured into the closure when the plugin is made, and
  // each call reads those captured values.
  commands["resolve_directory"] = [identifier = context.identifier, folders = context.user_folders](
                                      Invocation&, const CommandArgs& args) -> Result<Json> {
    auto directory = args.u32("directory");
    if (!directory)
      return Error{directory.error()};
    // The outer check rejects a "path" value that cannot be read; an absent "path" is left for the
    // check below.
    auto path = args.optional_string("path");
    if (!path)
      return Error{path.error()};
    // Any error from base_directory, such as one for a directory number it does not map, is passed
    // back to the page as is.
    auto folder = base_directory(*directory, folders, identifier);
    if (!folder)
      return Error{folder.error()};
    // Without "path" the folder itself is returned. Otherwise the two are joined and normalized,
    // so "/home/u/.config" with "../x" gives "/home/u/x".
    if (!*path)
      return Json(*folder);
    return Json(posix_path::join({*folder, **path}));
  };
  commands["resolve"] = [](Invocation&, const CommandArgs& args) -> Result<Json> {
    auto paths = args.string_list("paths");
    if (!paths)
      return Error{paths.error()};
    // The error_code overload reports failure through `error` instead of throwing, so a failure
    // becomes an ordinary error answer.
    std::error_code error;
    std::filesystem::path cwd = std::filesystem::current_path(error);
    if (error)
      return Error{"cannot read the current directory: " + error.message()};
    // Relative paths rest on the process's current directory. For example, ["a", "../b"] with cwd
    // "/w" becomes "/w/a/../b" and folds to "/w/b".
    return Json(posix_path::resolve(*paths, cwd.string()));
  };
  commands["join"] = [](Invocation&, const CommandArgs& args) -> Result<Json> {
    auto paths = args.string_list("paths");
    if (!paths)
      return Error{paths.error()};
    return Json(posix_path::join(*paths));
  };
  commands["basename"] = [](Invocation&, const CommandArgs& args) -> Result<Json> {
    auto path = args.string("path");
    if (!path)
      return Error{path.error()};
    auto ext = args.optional_string("ext");
    if (!ext)
      return Error{ext.error()};
    // With no "ext", the empty suffix means basename strips nothing.
    return Json(posix_path::basename(*path, ext->value_or("")));
  };
  commands["normalize"] =
      on_path([](const std::string& path) { return posix_path::normalize(path); });
  commands["dirname"] = on_path([](const std::string& path) { return posix_path::dirname(path); });
  commands["extname"] = on_path([](const std::string& path) { return posix_path::extname(path); });
  commands["is_absolute"] =
      on_path([](const std::string& path) { return posix_path::is_absolute(path); });
  // Nothing here touches the window or the web view.
  return std::make_unique<TablePlugin>("path", std::move(commands), CommandThread::Any);
}

}  // namespace shell::plugins
