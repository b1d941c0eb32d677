#include "opener/opener.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <functional>
#include <string_view>
#include <utility>

#include "base/task_pool.h"
#include "bridge/args.h"
#include "bridge/plugins/posix_path.h"
#include "opener/os_error.h"
#include "opener/scope_entry.h"
#include "scripts/opener_scripts.h"

namespace shell::opener {
namespace {

using permissions::ResolvedPermissionSet;

constexpr std::string_view kPluginName = "opener";
constexpr std::string_view kInAppBrowser = "inAppBrowser";

// The scope that one call is checked against: the grants' own entries first, then the
// plugin's, which the resolved set converts once and shares.
struct CallScope {
  std::vector<OpenerScopeEntry> own_allow;
  std::vector<OpenerScopeEntry> own_deny;
  permissions::TypedScopes<OpenerScopeEntry> plugin;

  bool any_holds(const std::vector<OpenerScopeEntry>& own,
                 const std::vector<OpenerScopeEntry>& shared, std::string_view url,
                 const std::optional<std::string>& with) const {
    for (const auto* list : {&own, &shared})
      for (const auto& entry : *list)
        if (entry.holds_for_url(url, with))
          return true;
    return false;
  }
  // No deny entry holds and an allow entry does.
  bool admits(std::string_view url, const std::optional<std::string>& with) const {
    return !any_holds(own_deny, *plugin.deny, url, with) &&
           any_holds(own_allow, *plugin.allow, url, with);
  }
};

Result<void> convert_into(const std::vector<nlohmann::json>& source,
                          std::vector<OpenerScopeEntry>& target) {
  for (const auto& value : source) {
    Result<OpenerScopeEntry> entry = OpenerScopeEntry::from_scope(value);
    if (!entry)
      return Error{"error deserializing scope: " + entry.error()};
    target.push_back(std::move(entry).value());
  }
  return {};
}

Result<CallScope> build_scope(const permissions::GrantRefs& grants,
                              const ResolvedPermissionSet& permissions) {
  CallScope scope;
  for (const permissions::AllowedCommand* grant : grants) {
    if (!grant->scope_ref)
      continue;
    std::optional<permissions::ScopeLists> lists = permissions.scope_by_id(*grant->scope_ref);
    if (!lists)
      continue;
    if (auto done = convert_into(lists->allow, scope.own_allow); !done)
      return Error{done.error()};
    if (auto done = convert_into(lists->deny, scope.own_deny); !done)
      return Error{done.error()};
  }
  auto plugin = permissions.scopes_for_plugin<OpenerScopeEntry>(kPluginName);
  if (!plugin)
    return Error{plugin.error()};
  scope.plugin = std::move(plugin).value();
  return scope;
}

struct Call {
  std::string command;
  Payload payload;
  permissions::GrantRefs grants;
  const ResolvedPermissionSet* permissions;
};

// The answer to one command; called once.
using CommandDone = std::function<void(Result<nlohmann::json>)>;

// Passes the system's outcome on as the command's: null, or the system's message.
OpenDone answer_null(CommandDone done) {
  return [done = std::move(done)](Result<void> outcome) {
    if (outcome)
      done(nlohmann::json(nullptr));
    else
      done(Error{outcome.error()});
  };
}

void open_url(const Call& call, const std::shared_ptr<SystemOpener>& system, CommandDone done) {
  Result<CallScope> scope = build_scope(call.grants, *call.permissions);
  if (!scope)
    return done(Error{scope.error()});

  CommandArgs args(call.command, call.payload);
  Result<std::string> url = args.string("url");
  if (!url)
    return done(Error{url.error()});
  Result<std::optional<std::string>> with = args.optional_string("with");
  if (!with)
    return done(Error{with.error()});

  if (!scope->admits(*url, *with)) {
    std::string refusal = "Not allowed to open url " + *url;
    if (*with)
      refusal += " with " + **with;
    return done(Error{std::move(refusal)});
  }
  // The in-app browser is a mobile notion; on the desktop the default browser stands in.
  std::optional<std::string> program = std::move(*with);
  if (program == kInAppBrowser)
    program.reset();

  system->open(std::move(url).value(), std::move(program), answer_null(std::move(done)));
}

// `path` made absolute against the current folder, with "." and ".." resolved by the text
// alone, as the file manager will be given it. "/" comes back for the root.
Result<std::string> absolute_path(const std::string& path) {
  std::string cwd;
  if (!posix_path::is_absolute(path)) {
    cwd.resize(4096);
    while (::getcwd(cwd.data(), cwd.size()) == nullptr) {
      if (errno != ERANGE)
        return Error{os_error_text(errno)};
      cwd.resize(cwd.size() * 2);
    }
    cwd.resize(std::char_traits<char>::length(cwd.c_str()));
  }
  return posix_path::resolve({path}, cwd);
}

struct FolderItems {
  std::string parent;
  std::vector<std::string> items;
};

// Checks every path before grouping, so that a bad path anywhere in the list opens nothing.
Result<std::vector<FolderItems>> group_by_folder(const std::vector<std::string>& paths) {
  std::vector<std::string> absolutes;
  for (const std::string& path : paths) {
    if (path.empty())
      return Error{"cannot make an empty path absolute"};
    if (path.find('\0') != std::string::npos)
      return Error{"strings passed to WinAPI cannot contain NULs"};
    Result<std::string> absolute = absolute_path(path);
    if (!absolute)
      return Error{absolute.error()};
    // A symbolic link is an item of its own, even when it points nowhere.
    struct stat info;
    if (::lstat(absolute->c_str(), &info) != 0)
      return Error{"path doesn't exist"};
    absolutes.push_back(std::move(absolute).value());
  }

  std::vector<FolderItems> groups;
  for (std::string& absolute : absolutes) {
    if (absolute == "/")
      return Error{"Path doesn't have a parent: " + absolute};
    std::size_t slash = absolute.rfind('/');
    std::string parent = slash == 0 ? std::string("/") : absolute.substr(0, slash);
    auto group = std::find_if(groups.begin(), groups.end(),
                              [&](const FolderItems& g) { return g.parent == parent; });
    if (group == groups.end())
      group = groups.insert(groups.end(), FolderItems{parent, {}});
    group->items.push_back(std::move(absolute));
  }
  return groups;
}

// Shows the folders one after another, each once the one before has been shown; the first
// failure ends the call. Folders shown before a failure stay open, as the user may already be
// looking at them.
void show_groups(std::shared_ptr<SystemOpener> system, std::vector<FolderItems> groups,
                 std::size_t next, CommandDone done) {
  if (next == groups.size())
    return done(nlohmann::json(nullptr));
  std::string parent = groups[next].parent;
  std::vector<std::string> items = groups[next].items;
  SystemOpener& opener = *system;
  opener.show_items(std::move(parent), std::move(items),
                    [system = std::move(system), groups = std::move(groups), next,
                     done = std::move(done)](Result<void> shown) mutable {
                      if (!shown)
                        return done(Error{shown.error()});
                      show_groups(std::move(system), std::move(groups), next + 1, std::move(done));
                    });
}

void reveal_item_in_dir(const Call& call, const std::shared_ptr<SystemOpener>& system,
                        CommandDone done) {
  CommandArgs args(call.command, call.payload);
  Result<std::vector<std::string>> paths = args.string_list("paths");
  if (!paths)
    return done(Error{paths.error()});
  Result<std::vector<FolderItems>> groups = group_by_folder(*paths);
  if (!groups)
    return done(Error{groups.error()});
  show_groups(system, std::move(groups).value(), 0, std::move(done));
}

using CommandFn = void (*)(const Call&, const std::shared_ptr<SystemOpener>&, CommandDone);

class OpenerPlugin final : public Plugin {
 public:
  explicit OpenerPlugin(std::shared_ptr<SystemOpener> system) : m_system(std::move(system)) {}

  std::string_view name() const override { return kPluginName; }
  std::string_view page_script() const override { return link_click_script(); }
  // The commands themselves run as tasks of their own; handing them over needs no UI thread.
  CommandThread command_thread(std::string_view) const override { return CommandThread::Any; }

  bool handle_command(Invocation& invocation) override {
    CommandFn command = nullptr;
    if (invocation.command == "open_url")
      command = &open_url;
    if (invocation.command == "reveal_item_in_dir")
      command = &reveal_item_in_dir;
    // open_path is never granted, so it is left to the bridge's "not found" answer.
    if (!command)
      return false;

    Call call{invocation.command, std::move(invocation.payload), std::move(invocation.grants),
              &invocation.permissions};
    // Reading the arguments and checking paths touch the file system, so the command starts
    // on a worker; the system's answer may come later, from any thread.
    spawn_task(
        [command, call = std::move(call), system = m_system, responder = invocation.responder] {
          try {
            command(call, system,
                    [responder](Result<nlohmann::json> outcome) { answer(*responder, outcome); });
          } catch (const std::exception& fault) {
            // A worker has no caller to throw to; the page gets the fault as the call's error.
            reject(*responder, fault.what());
          }
        });
    return true;
  }

 private:
  std::shared_ptr<SystemOpener> m_system;
};

}  // namespace

std::unique_ptr<Plugin> make_opener_plugin(std::shared_ptr<SystemOpener> system) {
  return std::make_unique<OpenerPlugin>(std::move(system));
}

bool admits_url(const ResolvedPermissionSet& permissions, std::string_view window_label,
                std::string_view webview_label, std::string_view url) {
  std::optional<permissions::GrantRefs> grants =
      permissions.lookup_grants(permissions::command_key(kPluginName, "open_url"), window_label,
                                webview_label, permissions::PageOrigin::local());
  if (!grants)
    return false;
  Result<CallScope> scope = build_scope(*grants, permissions);
  return scope && scope->admits(url, std::nullopt);
}

}  // namespace shell::opener
