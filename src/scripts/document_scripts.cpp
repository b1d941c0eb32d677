#include "scripts/document_scripts.h"

#include "base/json_text.h"
#include "base/origin.h"
#include "scripts/page_scripts.h"

namespace shell {

std::string frame_guarded(std::string_view script) {
  // The script comes last, so that nothing in it is taken for a placeholder.
  return fill_template(
      scripts::frame_guard(),
      {TemplateValue::raw("__RAW_page_origin__", json_string_text(kPageOrigin)),
       TemplateValue::raw("__RAW_script__", std::string(script))});
}

std::vector<std::string> document_start_scripts(const std::vector<std::string>& page_scripts) {
  std::vector<std::string> installed;
  installed.reserve(page_scripts.size() + 1);
  installed.emplace_back(scripts::message_channel());
  for (const std::string& script : page_scripts)
    installed.push_back(frame_guarded(script));
  return installed;
}

}  // namespace shell
