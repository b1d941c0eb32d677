// Feeds posted messages to the real bridge with the permission set compiled into the
// program, every core plugin and the opener, and holds what each message caused against the
// rules for answering posted messages. A recorder stands in for the system's opener: it
// launches nothing and fails the run when anything outside the opener's scope reaches it.
// The input is the posting page's address, then each posted text, separated by NUL bytes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bridge/bridge.h"
#include "bridge/plugins/core_plugins.h"
#include "context/permissions/permission_data.h"
#include "fuzz/bridge_fuzzing.h"
#include "lib/app_command.h"
#include "opener/opener.h"
#include "opener/system_opener.h"
#include "support/user_folders.h"
#include "unit/bridge/bridge_fakes.h"

namespace {

using shell::fuzzing::report_fault;

// The addresses the opener may hand on: mailto:, tel:, and web addresses whose slashes may
// also be written as backslashes.
bool in_opener_scope(std::string_view target) {
  if (target.starts_with("mailto:") || target.starts_with("tel:"))
    return true;
  for (std::string_view scheme : {"http:", "https:"}) {
    if (!target.starts_with(scheme) || target.size() < scheme.size() + 2)
      continue;
    auto slash = [](char c) { return c == '/' || c == '\\'; };
    if (slash(target[scheme.size()]) && slash(target[scheme.size() + 1]))
      return true;
  }
  return false;
}

// An absolute path with no empty, "." or ".." part.
bool is_plain_absolute(std::string_view path) {
  if (path == "/")
    return true;
  if (!path.starts_with('/') || path.ends_with('/'))
    return false;
  for (std::size_t start = 1; start <= path.size();) {
    std::size_t end = path.find('/', start);
    std::string_view part = path.substr(start, end - start);
    if (part.empty() || part == "." || part == "..")
      return false;
    if (end == std::string_view::npos)
      break;
    start = end + 1;
  }
  return true;
}

class RecordingSystemOpener final : public shell::opener::SystemOpener {
 public:
  void open(std::string target, std::optional<std::string> with,
            shell::opener::OpenDone done) override {
    if (with)
      report_fault("the opener was handed a program: " + *with);
    if (!in_opener_scope(target))
      report_fault("the opener was handed an address outside its scope: " + target);
    done({});
  }

  void show_items(std::string parent, std::vector<std::string> items,
                  shell::opener::OpenDone done) override {
    if (!is_plain_absolute(parent) || items.empty())
      report_fault("the file manager was handed the folder " + parent);
    std::string prefix = parent == "/" ? parent : parent + "/";
    for (const std::string& item : items)
      if (!is_plain_absolute(item) || !item.starts_with(prefix) ||
          item.find('/', prefix.size()) != std::string::npos)
        report_fault("the file manager was handed " + item + " as an item of " + parent);
    done({});
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace shell;
  static const std::shared_ptr<permissions::PermissionData> permission_data =
      permissions::make_permission_data();
  // Start-up registers the application's plugins before the core ones.
  Bridge bridge(testing::kTestKey, permission_data->resolved, handle_app_command);
  bridge.register_plugin(opener::make_opener_plugin(std::make_shared<RecordingSystemOpener>()));
  CorePluginContext core;
  core.events = std::make_shared<EventHub>();
  // The same folders on every run, so that an input's answers never depend on who runs it.
  core.user_folders = testing::sample_user_folders();
  for (auto& plugin : make_core_plugins(core))
    bridge.register_plugin(std::move(plugin));
  fuzzing::BridgeProbe probe(bridge);
  fuzzing::post_and_check(probe, {reinterpret_cast<const char*>(data), size});
  return 0;
}
