// Prints the page scripts as the shell fills them, for a fixed invoke key, so that the Node
// tests run exactly the texts a page receives.
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "bridge/page_scripts.h"
#include "bridge/script_texts.h"
#include "opener/opener_scripts.h"

int main() {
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
  // The core part alone, for the case the full set never reaches: invoke before ipc exists.
  out["core_part"] =
      shell::fill_template(shell::scripts::core(),
                           {shell::TemplateValue::text("__TEMPLATE_os_name__", "linux"),
                            shell::TemplateValue::text("__TEMPLATE_protocol_scheme__", "shell")});
  std::cout << out.dump(2) << '\n';
  return 0;
}
