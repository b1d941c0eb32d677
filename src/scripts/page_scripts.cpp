/*
 * Fills page-script templates by plain text replacement and puts together the ordered list of
 * scripts every page receives. fill_template copies the text and takes each value in turn,
 * replacing every occurrence of its placeholder either with the value as it stands or with a parse
 * expression of its JSON text. The builders here compose the core group and the plugin scripts
 * from the texts in scripts/, and page_script_set strings them together, dropping any that are
 * empty.
 */
#include "scripts/page_scripts.h"

#include <string>
#include <utility>

#include "base/json_expression.h"
#include "base/json_text.h"
#include "base/origin.h"
#include "scripts/message_scripts.h"
#include "scripts/script_texts.h"

namespace shell {
namespace {

void replace_all(std::string& text, std::string_view placeholder, std::string_view value) {
  // An empty placeholder would be found at every position, and the loop would never end.
  if (placeholder.empty())
    return;
  std::size_t at = 0;
  while ((at = text.find(placeholder, at)) != std::string::npos) {
    text.replace(at, placeholder.size(), value);
    // Searching resumes after the inserted value, so a value that contains the placeholder is not
    // replaced again: "aXb" with X filled as "XX" gives "aXXb" and stops.
    at += value.size();
  }
}

std::string wrap_plugin_script(std::string_view script) {
  // Each plugin script runs in its own function scope, so the names it declares at its top level
  // stay out of the page's global scope.
  std::string wrapped = "(function () { ";
  wrapped += script;
  wrapped += " })();";
  return wrapped;
}

std::string marker_script() {
  return std::string(scripts::marker());
}

std::string metadata_script(const PageScriptInputs& in) {
  // The labels stand as plain JSON strings: they are known and short, no parse call is needed.
  return fill_template(
      scripts::metadata(),
      {TemplateValue::raw("__RAW_window_label__", json_string_text(in.window_label)),
       TemplateValue::raw("__RAW_webview_label__", json_string_text(in.webview_label))});
}

std::string core_group_script(const PageScriptInputs& in) {
  std::string pattern =
      fill_template(scripts::pattern(),
                    {TemplateValue::json("__TEMPLATE_pattern__", R"({"pattern":"brownfield"})")});
  std::string ipc =
      fill_template(scripts::ipc(), {TemplateValue::text("__TEMPLATE_isolation_origin__", "")});
  std::string core = fill_template(
      scripts::core(), {TemplateValue::text("__TEMPLATE_os_name__", kSystemName),
                        TemplateValue::text("__TEMPLATE_protocol_scheme__", kPageScheme)});
  // The freeze-prototype part stays empty unless it is asked for. The filled parts and the event
  // initialisation go in as raw text, because they are script code rather than values.
  return fill_template(
      scripts::core_wrapper(),
      {TemplateValue::raw("__RAW_freeze_prototype__",
                          in.freeze_prototype ? std::string(scripts::freeze_prototype()) : ""),
       TemplateValue::raw("__RAW_pattern_script__", std::move(pattern)),
       TemplateValue::raw("__RAW_ipc_script__", std::move(ipc)),
       TemplateValue::raw("__RAW_core_script__", std::move(core)),
       TemplateValue::raw("__RAW_event_initialization_script__",
                          std::string(scripts::event_initialization()))});
}

std::vector<std::string> core_plugin_scripts() {
  return {
      fill_template(scripts::path_plugin(), {TemplateValue::text("__TEMPLATE_sep__", "/"),
                                             TemplateValue::text("__TEMPLATE_delimiter__", ":")}),
      fill_template(scripts::event_plugin(),
                    {TemplateValue::raw("__RAW_unregister_listener_function__",
                                        std::string(scripts::unregister_listener()))}),
      fill_template(scripts::drag_region(),
                    {TemplateValue::text("__TEMPLATE_os_name__", kSystemName)}),
      fill_template(scripts::devtools_hotkey(),
                    {TemplateValue::text("__TEMPLATE_os_name__", kSystemName)}),
  };
}

}  // namespace

TemplateValue TemplateValue::raw(std::string placeholder, std::string text) {
  return {std::move(placeholder), PlaceholderKind::Raw, std::move(text)};
}

// The text is serialised to a JSON string here, so that fill_template can insert it as a parsed
// expression like any other JSON value.
TemplateValue TemplateValue::text(std::string placeholder, std::string_view text) {
  return {std::move(placeholder), PlaceholderKind::Template, json_string_text(text)};
}

TemplateValue TemplateValue::json(std::string placeholder, std::string json_text) {
  return {std::move(placeholder), PlaceholderKind::Template, std::move(json_text)};
}

std::string fill_template(std::string_view text, const std::vector<TemplateValue>& values) {
  std::string filled(text);
  for (const TemplateValue& value : values) {
    if (value.kind == PlaceholderKind::Raw) {
      replace_all(filled, value.placeholder, value.value);
    } else {
      replace_all(filled, value.placeholder, json_parse_expression(value.value));
    }
  }
  return filled;
}

std::string bridge_transport_script(std::string_view invoke_key) {
  return fill_template(
      scripts::bridge_transport(),
      {TemplateValue::raw("__RAW_process_ipc_message_fn__",
                          std::string(scripts::process_ipc_message())),
       TemplateValue::text("__TEMPLATE_os_name__", kSystemName),
       TemplateValue::text("__TEMPLATE_fetch_channel_data_command__", kChannelFetchCommand),
       TemplateValue::text("__TEMPLATE_invoke_key__", invoke_key)});
}

std::vector<std::string> page_script_set(const PageScriptInputs& in) {
  std::vector<std::string> set;
  auto add = [&set](std::string script) {
    if (!script.empty())
      set.push_back(std::move(script));
  };
  // The order of these calls is the run order: marker, transport, metadata and core group first,
  // then each plugin script wrapped on its own, then the core plugins, then the global scripts
  // (only when the global API is on), and the per-view extras last.
  add(marker_script());
  add(in.bridge_transport_script);
  add(metadata_script(in));
  add(core_group_script(in));
  for (const std::string& script : in.plugin_scripts) {
    // Checked before wrapping, because a wrapped empty script is no longer empty and add() would
    // keep it.
    if (!script.empty())
      add(wrap_plugin_script(script));
  }
  for (std::string& script : core_plugin_scripts())
    add(wrap_plugin_script(script));
  if (in.global_api) {
    for (const std::string& script : in.global_page_scripts)
      add(script);
  }
  for (const std::string& script : in.extras)
    add(script);
  return set;
}

}  // namespace shell
