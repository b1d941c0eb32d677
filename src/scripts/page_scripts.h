#pragma once
// Filling of the page script templates and the ordered script set every page of a web view
// receives before its own scripts run.

#include <string>
#include <string_view>
#include <vector>

namespace shell {

enum class PlaceholderKind {
  // Replaced by the value text as it stands.
  Raw,
  // Replaced by a `JSON.parse('…')` expression of the value's JSON text.
  Template,
};

struct TemplateValue {
  std::string placeholder;
  PlaceholderKind kind;
  // Raw: the text to insert. Template: the value's JSON text.
  std::string value;

  static TemplateValue raw(std::string placeholder, std::string text);
  // A text value, serialised as a JSON string.
  static TemplateValue text(std::string placeholder, std::string_view text);
  // Any JSON value, given as its JSON text.
  static TemplateValue json(std::string placeholder, std::string json_text);
};

// Replaces every occurrence of each placeholder, one placeholder after another in the order
// given, so a value may not carry a placeholder that comes later in the list.
std::string fill_template(std::string_view text, const std::vector<TemplateValue>& values);

// The transport script holding the invoke key; filled once per run and reused by every web view.
std::string bridge_transport_script(std::string_view invoke_key);

struct PageScriptInputs {
  std::string window_label;
  std::string webview_label;
  // The output of bridge_transport_script.
  std::string bridge_transport_script;
  bool freeze_prototype = false;
  bool global_api = false;
  // Page scripts of plugins registered before the core ones, in registration order.
  std::vector<std::string> plugin_scripts;
  // The Context's global page scripts: the global API bundle, then the opener's script.
  std::vector<std::string> global_page_scripts;
  // Scripts given for this one web view.
  std::vector<std::string> extras;
};

// The scripts in the order they must run; empty scripts are left out.
std::vector<std::string> page_script_set(const PageScriptInputs& in);

}  // namespace shell
