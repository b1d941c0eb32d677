/*
 * Tests fill_template, which replaces placeholders in the given order, raw values as they are and
 * text or json values as JSON.parse of a single-quoted literal. It also tests
 * bridge_transport_script and page_script_set, which builds the ordered scripts for a page from
 * PageScriptInputs. Order is checked by index and content by marker substrings, and no __RAW_ or
 * __TEMPLATE_ placeholder may be left.
 */
#include "scripts/page_scripts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace shell {
namespace {

// Quotes and backslashes in a raw value pass through untouched, and both occurrences of the
// placeholder are replaced.
TEST(FillTemplateTest, RawValuesStandAsTheyAreWhereverThePlaceholderOccurs) {
  EXPECT_EQ(fill_template("a(__RAW_x__) + __RAW_x__;", {TemplateValue::raw("__RAW_x__", "f'\\\"")}),
            "a(f'\\\") + f'\\\";");
}

// Each value is first JSON-escaped, then quotes and backslashes are escaped again for the
// single-quoted literal. "</script>" passes through unchanged.
TEST(FillTemplateTest, TemplateValuesBecomeJsonParseOfAnEscapedLiteral) {
  struct Case {
    std::string value;
    std::string expected;
  };
  const std::vector<Case> cases = {
      {"linux", R"(JSON.parse('"linux"'))"},
      {"", R"(JSON.parse('""'))"},
      // Single quotes end the literal and backslashes are eaten by it: both get one more
      // backslash, on top of JSON's own escapes.
      {"it's", R"(JSON.parse('"it\'s"'))"},
      {"say \"hi\"", R"(JSON.parse('"say \\"hi\\""'))"},
      {"C:\\dir", R"(JSON.parse('"C:\\\\dir"'))"},
      {"line\nbreak\ttab\x01", R"(JSON.parse('"line\\nbreak\\ttab\\u0001"'))"},
      {"</script>", R"(JSON.parse('"</script>"'))"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fill_template("__TEMPLATE_v__", {TemplateValue::text("__TEMPLATE_v__", c.value)}),
              c.expected)
        << c.value;
  }
}

// A json value goes in without being wrapped as a string; only its single quote gets the extra
// backslash.
TEST(FillTemplateTest, JsonValuesKeepTheirStructure) {
  EXPECT_EQ(fill_template("f(__TEMPLATE_p__)",
                          {TemplateValue::json("__TEMPLATE_p__", R"({"pattern":"it's"})")}),
            R"(f(JSON.parse('{"pattern":"it\'s"}')))");
}

// Trace: filling a first gives "[__RAW_b__]", and b then gives "[B]". In the second call a is
// filled while absent, so the "[__RAW_a__]" that b brings in stays.
TEST(FillTemplateTest, PlaceholdersAreFilledInTheGivenOrder) {
  // A value may carry a later placeholder, which is then filled too; an earlier one stays.
  EXPECT_EQ(fill_template("__RAW_a__", {TemplateValue::raw("__RAW_a__", "[__RAW_b__]"),
                                        TemplateValue::raw("__RAW_b__", "B")}),
            "[B]");
  EXPECT_EQ(fill_template("__RAW_b__", {TemplateValue::raw("__RAW_a__", "A"),
                                        TemplateValue::raw("__RAW_b__", "[__RAW_a__]")}),
            "[__RAW_a__]");
}

// The key's punctuation survives inside the literal, and "__SHELL_CHANNEL__" stays as plain text
// because it is neither a __RAW_ nor a __TEMPLATE_ placeholder.
TEST(BridgeTransportScriptTest, HoldsTheKeyAndTheSystemValuesAndNoPlaceholder) {
  const std::string script = bridge_transport_script("rO7(9Wv#[m!&0)zE@1$x");
  EXPECT_NE(script.find(R"(JSON.parse('"rO7(9Wv#[m!&0)zE@1$x"'))"), std::string::npos);
  EXPECT_NE(script.find(R"(JSON.parse('"linux"'))"), std::string::npos);
  EXPECT_NE(script.find(R"(JSON.parse('"plugin:__SHELL_CHANNEL__|fetch"'))"), std::string::npos);
  EXPECT_NE(script.find("function processIpcMessage"), std::string::npos);
  EXPECT_EQ(script.find("__RAW_"), std::string::npos);
  EXPECT_EQ(script.find("__TEMPLATE_"), std::string::npos);
}

bool starts_with(const std::string& text, std::string_view prefix) {
  return text.rfind(prefix, 0) == 0;
}

bool contains(const std::string& text, std::string_view part) {
  return text.find(part) != std::string::npos;
}

// Every list holds a marker text and an empty string, so the tests can see where each script lands
// and that empty ones are dropped.
PageScriptInputs full_inputs() {
  PageScriptInputs in;
  in.window_label = "main";
  in.webview_label = "main";
  in.bridge_transport_script = "TRANSPORT";
  in.global_api = true;
  in.plugin_scripts = {"LINKS", ""};
  in.global_page_scripts = {"GLOBAL_API", "OPENER"};
  in.extras = {"EXTRA", ""};
  return in;
}

// Twelve scripts: four fixed ones (0–3), LINKS wrapped in a function (its empty sibling dropped),
// four wrapped core plugin scripts (5–8), two global scripts, and EXTRA (the empty extra dropped).
TEST(PageScriptSetTest, ScriptsComeInInstallOrderWithPluginScriptsWrapped) {
  const std::vector<std::string> set = page_script_set(full_inputs());
  ASSERT_EQ(set.size(), 12u);
  EXPECT_TRUE(contains(set[0], "'isShell'"));
  EXPECT_EQ(set[1], "TRANSPORT");
  EXPECT_TRUE(contains(set[2], "'metadata'"));
  EXPECT_TRUE(contains(set[3], "'invoke'"));
  EXPECT_EQ(set[4], "(function () { LINKS })();");
  const std::vector<std::string_view> core_plugins = {"'path'", "__SHELL_EVENT_PLUGIN_INTERNALS__",
                                                      "data-shell-drag-region",
                                                      "internal_toggle_devtools"};
  for (std::size_t i = 0; i < core_plugins.size(); ++i) {
    const std::string& script = set[5 + i];
    EXPECT_TRUE(starts_with(script, "(function () { ")) << i;
    EXPECT_TRUE(script.ends_with(" })();")) << i;
    EXPECT_TRUE(contains(script, core_plugins[i])) << i;
  }
  EXPECT_EQ(set[9], "GLOBAL_API");
  EXPECT_EQ(set[10], "OPENER");
  EXPECT_EQ(set[11], "EXTRA");
  for (const std::string& script : set) {
    EXPECT_FALSE(contains(script, "__RAW_")) << script.substr(0, 80);
    EXPECT_FALSE(contains(script, "__TEMPLATE_")) << script.substr(0, 80);
  }
}

// Without the global API the two global scripts are left out: 12 − 2 = 10, and EXTRA stays last.
TEST(PageScriptSetTest, GlobalScriptsOnlyWithTheGlobalApi) {
  PageScriptInputs in = full_inputs();
  in.global_api = false;
  const std::vector<std::string> set = page_script_set(in);
  ASSERT_EQ(set.size(), 10u);
  EXPECT_EQ(set.back(), "EXTRA");
}

// In the core script at index 3 the markers must appear in this order. The pattern comes from a
// json value, and the prototype freeze appears only when requested, placed before the pattern.
TEST(PageScriptSetTest, CorePartsRunInTheirOrderAndFreezeOnlyWhenAsked) {
  PageScriptInputs in = full_inputs();
  const std::string core = page_script_set(in)[3];
  const std::vector<std::string_view> parts = {"'__SHELL_PATTERN__'", "'ipc'", "define('invoke'",
                                               "__internal_unstable_listeners_function_id__"};
  std::size_t last = 0;
  for (std::string_view part : parts) {
    const std::size_t at = core.find(part);
    ASSERT_NE(at, std::string::npos) << part;
    EXPECT_GT(at, last) << part;
    last = at;
  }
  EXPECT_TRUE(contains(core, R"(JSON.parse('{"pattern":"brownfield"}'))"));
  EXPECT_FALSE(contains(core, "Object.freeze(Object.prototype)"));

  in.freeze_prototype = true;
  const std::string frozen = page_script_set(in)[3];
  EXPECT_LT(frozen.find("Object.freeze(Object.prototype)"), frozen.find("'__SHELL_PATTERN__'"));
}

// Labels are written as quoted strings with their quotes escaped. The path script (index 5) and
// the core script carry "/", ":" and "linux" as JSON.parse literals.
TEST(PageScriptSetTest, LabelsAndSystemValuesAreWrittenIn) {
  PageScriptInputs in = full_inputs();
  in.window_label = "win\"dow";
  in.webview_label = "view";
  const std::vector<std::string> set = page_script_set(in);
  EXPECT_TRUE(contains(set[2], R"(currentWindow: { label: "win\"dow" })"));
  EXPECT_TRUE(contains(set[2], R"(currentWebview: { label: "view" })"));
  EXPECT_TRUE(contains(set[5], R"(sep: JSON.parse('"/"'), delimiter: JSON.parse('":"'))"));
  EXPECT_TRUE(contains(set[3], R"(const osName = JSON.parse('"linux"'))"));
}

}  // namespace
}  // namespace shell
