// Prints the page scripts as the shell fills them, for a fixed invoke key, and as the web view
// installs them, so that the Node tests run exactly the texts a page receives.
//
// With the argument "event-scripts" it reads {"records": [[event, event id, handler id,
// target], ...], "dispatches": [{"event", "payload", "ids"}, ...]} from standard input and
// prints {"listen": script, "dispatches": [script, ...]}: the scripts the event hub runs in a
// page for those records and events.
//
// With the argument "channel-scripts" it reads a list of records for one channel id,
// [{"id", "index"?, and one of "json" (JSON text), "bytes" (numbers), "fetch" (data id) or
// "end": true}, ...], and prints the scripts a channel sends for them, in order.
//
// With the argument "reply-scripts" it reads {"id": callback id, "replies": [JSON text, ...]}
// from standard input and prints {"callback": [...], "channel": [...], "indexed": [...]}: for
// each reply, the script that answers a posted message with it, the script of a callback
// channel and the one of an indexed channel that send it inline.
#include <iostream>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "bridge/bridge.h"
#include "bridge/channel.h"
#include "bridge/plugins/event_hub.h"
#include "scripts/document_scripts.h"
#include "scripts/message_scripts.h"
#include "scripts/opener_scripts.h"
#include "scripts/page_scripts.h"
#include "scripts/script_texts.h"
#include "webview/webview.h"

namespace {

int dump_event_scripts() {
  const nlohmann::json in = nlohmann::json::parse(std::cin);
  std::vector<shell::ListenerRecord> records;
  for (const auto& record : in.value("records", nlohmann::json::array()))
    records.push_back({record[0].get<std::string>(), record[1].get<std::uint32_t>(),
                       record[2].get<std::uint32_t>(), *shell::parse_event_target(record[3])});
  nlohmann::json out;
  out["listen"] = shell::listen_records_script(records);
  out["dispatches"] = nlohmann::json::array();
  for (const auto& dispatch : in.value("dispatches", nlohmann::json::array()))
    out["dispatches"].push_back(
        shell::dispatch_script(dispatch["event"].get<std::string>(), dispatch["payload"],
                               dispatch["ids"].get<std::vector<std::uint32_t>>()));
  std::cout << out.dump() << '\n';
  return 0;
}

int dump_channel_scripts() {
  const nlohmann::json in = nlohmann::json::parse(std::cin);
  nlohmann::json out = nlohmann::json::array();
  for (const auto& record : in) {
    auto id = record["id"].get<std::uint32_t>();
    std::optional<std::uint32_t> index;
    if (record.contains("index"))
      index = record["index"].get<std::uint32_t>();
    if (record.contains("json"))
      out.push_back(shell::channel_message_script(id, record["json"].get<std::string>(), index));
    else if (record.contains("bytes"))
      out.push_back(shell::channel_message_script(
          id, shell::bytes_buffer_expression(record["bytes"].get<shell::Bytes>()), index));
    else if (record.contains("fetch"))
      out.push_back(shell::channel_fetch_script(id, record["fetch"].get<std::uint32_t>(), index));
    else
      out.push_back(shell::channel_end_script(id, *index));
  }
  std::cout << out.dump() << '\n';
  return 0;
}

// Keeps the scripts a channel would run in the page.
class ScriptRecorder final : public shell::WebviewHandle {
 public:
  std::string window_label() const override { return "main"; }
  std::string label() const override { return "main"; }
  bool alive() const override { return true; }
  void eval(std::string script) override { scripts.push_back(std::move(script)); }

  std::vector<std::string> scripts;
};

int dump_reply_scripts() {
  const nlohmann::json in = nlohmann::json::parse(std::cin);
  const auto id = in["id"].get<std::uint32_t>();
  nlohmann::json out = {{"callback", nlohmann::json::array()},
                        {"channel", nlohmann::json::array()},
                        {"indexed", nlohmann::json::array()}};
  for (const auto& reply : in["replies"]) {
    const auto& text = reply.get_ref<const std::string&>();
    out["callback"].push_back(shell::callback_script(id, text));
    for (auto [kind, name] : {std::pair{shell::Channel::Kind::Callback, "channel"},
                              std::pair{shell::Channel::Kind::Indexed, "indexed"}}) {
      ScriptRecorder page;
      shell::ChannelDataIpcQueue queue;
      {
        shell::Channel channel(page, queue, id, kind);
        channel.send(shell::JsonReply{text});
      }
      // The first script carries the message; an indexed channel's end record follows.
      out[name].push_back(page.scripts.at(0));
    }
  }
  std::cout << out.dump() << '\n';
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "event-scripts")
    return dump_event_scripts();
  if (argc > 1 && std::string_view(argv[1]) == "channel-scripts")
    return dump_channel_scripts();
  if (argc > 1 && std::string_view(argv[1]) == "reply-scripts")
    return dump_reply_scripts();

  // Z85 characters only, with the punctuation that a careless quoting step would break on.
  const std::string key = "rO7(9Wv#[m!&0)zE@1$x";
  shell::PageScriptInputs inputs;
  inputs.window_label = "main";
  inputs.webview_label = "main";
  inputs.bridge_transport_script = shell::bridge_transport_script(key);
  inputs.global_api = true;
  inputs.plugin_scripts = {std::string(shell::opener::link_click_script())};
  inputs.global_page_scripts = {std::string(shell::scripts::global_api()),
                                std::string(shell::opener::global_script())};

  nlohmann::json out;
  out["key"] = key;
  out["set"] = shell::page_script_set(inputs);
  // The same set as the web view installs it: the message channel, then each script guarded.
  out["document_start"] = shell::document_start_scripts(out["set"].get<std::vector<std::string>>());
  // The core part alone, for the case the full set never reaches: invoke before ipc exists.
  out["core_part"] =
      shell::fill_template(shell::scripts::core(),
                           {shell::TemplateValue::text("__TEMPLATE_os_name__", "linux"),
                            shell::TemplateValue::text("__TEMPLATE_protocol_scheme__", "shell")});
  std::cout << out.dump(2) << '\n';
  return 0;
}
