/*
 * Splits a script text at its placeholders once, into parts of literal text that are each followed
 * by a value index. Filling appends the parts and values into a string reserved to its final size.
 */
#include "scripts/script_template.h"

#include <cassert>

namespace shell {
namespace {

// The script without the comment lines that open its file and the line break that ends it.
std::string_view script_code(std::string_view text) {
  while (text.starts_with("//")) {
    std::size_t end = text.find('\n');
    // A comment line with no line break runs to the end of the text, so the whole rest is dropped.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
  }
  if (text.ends_with('\n'))
    text.remove_suffix(1);
  return text;
}

}  // namespace

ScriptTemplate::ScriptTemplate(std::string_view text,
                               std::initializer_list<std::string_view> placeholders) {
  text = script_code(text);
  while (true) {
    std::size_t at = std::string_view::npos;
    std::size_t which = std::string_view::npos;
    std::size_t index = 0;
    for (std::string_view placeholder : placeholders) {
      std::size_t found = text.find(placeholder);
      // The strict comparison keeps the earliest occurrence, and among placeholders found at the
      // same place it keeps the one listed first.
      if (found < at) {
        at = found;
        which = index;
      }
      ++index;
    }
    // For "f(__A__, __B__)" with {"__A__", "__B__"} the parts are {"f(", 0}, {", ", 1} and {")",
    // npos}; the last part takes the whole remaining text.
    m_parts.push_back({text.substr(0, at), which});
    m_text_size += m_parts.back().text.size();
    if (which == std::string_view::npos)
      break;
    text.remove_prefix(at + placeholders.begin()[which].size());
  }
}

std::string ScriptTemplate::fill(std::initializer_list<std::string_view> values) const {
  std::string script;
  append(script, values);
  return script;
}

void ScriptTemplate::append(std::string& out,
                            std::initializer_list<std::string_view> values) const {
  std::size_t size = out.size() + m_text_size;
  for (const Part& part : m_parts)
    if (part.value != std::string_view::npos) {
      assert(part.value < values.size() && "a value for every placeholder");
      size += values.begin()[part.value].size();
    }
  out.reserve(size);
  for (const Part& part : m_parts) {
    out.append(part.text);
    if (part.value != std::string_view::npos)
      out.append(values.begin()[part.value]);
  }
}

}  // namespace shell
