#include "scripts/script_template.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace shell {
namespace {

TEST(ScriptTemplateTest, FillsEachPlaceholderWhereverItStandsAndLeavesTheFileCommentsOut) {
  struct Case {
    std::string text;
    std::vector<std::string> values;  // for __RAW_a__ and __RAW_b__
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"f(__RAW_a__, __RAW_b__)", {"1", "x"}, "f(1, x)"},
      {"__RAW_b____RAW_a__", {"1", "2"}, "21"},
      {"__RAW_a__ + __RAW_a__", {"'q'", ""}, "'q' + 'q'"},
      {"plain", {"1", "2"}, "plain"},
      {"", {"1", "2"}, ""},
      // The comment lines that open the file and its final line break are not sent.
      {"// one\n// two\nf(__RAW_a__)\n", {"1", ""}, "f(1)"},
      {"// only a comment\n", {"1", ""}, ""},
      // Comments further down belong to the script.
      {"f(__RAW_a__)\n// end\n", {"1", ""}, "f(1)\n// end"},
      // A value is never searched: one that holds a placeholder stays as it is.
      {"__RAW_a__|__RAW_b__", {"__RAW_b__", "z"}, "__RAW_b__|z"},
  };
  for (const Case& c : cases) {
    ScriptTemplate script(c.text, {"__RAW_a__", "__RAW_b__"});
    EXPECT_EQ(script.fill({c.values[0], c.values[1]}), c.expected) << c.text;
    std::string out = ">";
    script.append(out, {c.values[0], c.values[1]});
    EXPECT_EQ(out, ">" + c.expected) << c.text;
  }
}

}  // namespace
}  // namespace shell
