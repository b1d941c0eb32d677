#pragma once
// The shape every core plugin shares: a name, and a table from command name to a function
// that reads its arguments and gives the answer or the refusal text.

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "bridge/args.h"
#include "bridge/command.h"

namespace shell::plugins {

using CommandFunction = std::function<Result<nlohmann::json>(Invocation&, const CommandArgs&)>;

class TablePlugin : public Plugin {
 public:
  // `thread` is where every command of the table may run.
  TablePlugin(std::string name, std::map<std::string, CommandFunction, std::less<>> commands,
              CommandThread thread = CommandThread::Ui)
      : m_name(std::move(name)), m_commands(std::move(commands)), m_thread(thread) {}

  std::string_view name() const override { return m_name; }
  CommandThread command_thread(std::string_view) const override { return m_thread; }

  bool handle_command(Invocation& invocation) override {
    auto command = m_commands.find(invocation.command);
    if (command == m_commands.end())
      return false;
    CommandArgs args(invocation.command, invocation.payload);
    answer(*invocation.responder, command->second(invocation, args));
    return true;
  }

 private:
  std::string m_name;
  std::map<std::string, CommandFunction, std::less<>> m_commands;
  CommandThread m_thread;
};

}  // namespace shell::plugins
