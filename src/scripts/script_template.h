#pragma once
// Templates of the scripts the shell builds for every message it sends a page (channel
// records, callbacks). Each one is split at its placeholders once, so that making a script
// costs one allocation and a copy of each part, as writing it by hand would.

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

class ScriptTemplate {
 public:
  // `text` is a page-script file: its leading comment lines and its final line break are not
  // part of the script. `placeholders` names the values fill() takes, in that order; each may
  // stand any number of times, and a value is never searched for placeholders. The text must
  // outlive the template (the embedded script texts live as long as the program).
  ScriptTemplate(std::string_view text, std::initializer_list<std::string_view> placeholders);

  // The script with each placeholder replaced by its value as it stands.
  std::string fill(std::initializer_list<std::string_view> values) const;
  // The same appended to `out`.
  void append(std::string& out, std::initializer_list<std::string_view> values) const;

 private:
  struct Part {
    std::string_view text;
    // The value after the text; npos after the last part.
    std::size_t value;
  };
  std::vector<Part> m_parts;
  std::size_t m_text_size = 0;
};

}  // namespace shell
