// Window and web-view queries answered from a fake window.

#include <gtest/gtest.h>

#include "unit/bridge/plugins/plugin_fakes.h"

namespace shell {
namespace {

using nlohmann::json;
using testing::CorePlugins;
using testing::FakeWebview;

// Fixture with one fake web view, labelled main, whose fake window supplies every value the
// queries read.
class WindowPluginTest : public ::testing::Test {
 protected:
  // Runs one command and fails the test on rejection. It returns the resolved value, or the text
  // (no answer) when nothing resolved.
  json answer(std::string_view plugin, std::string command, json payload = json::object()) {
    auto outcome = plugins.call(webview, plugin, std::move(command), std::move(payload));
    EXPECT_TRUE(outcome.handled);
    EXPECT_FALSE(outcome.error) << *outcome.error;
    return outcome.value.value_or(json("(no answer)"));
  }

  CorePlugins plugins;
  FakeWebview webview{"main"};
};

TEST_F(WindowPluginTest, QueriesAnswerTheWindowsValues) {
  // The first of the fake's two monitors. Its work area starts 32 pixels lower and is 32 pixels
  // shorter than the full height.
  json left = {
      {"name", "left"},
      {"size", {{"width", 3840}, {"height", 2160}}},
      {"position", {{"x", 0}, {"y", 0}}},
      {"scaleFactor", 2.0},
      {"workArea",
       {{"position", {{"x", 0}, {"y", 32}}}, {"size", {{"width", 3840}, {"height", 2128}}}}}};
  struct Case {
    std::string command;
    json expected;
  };
  // The fake window's values come back as they are: outer_size is 4 wider and 34 taller than
  // inner_size, and the outer position sits 30 higher. activity_name and scene_identifier resolve
  // with null.
  const Case cases[] = {
      {"title", "tarnivo"},
      {"inner_size", {{"width", 1600}, {"height", 1200}}},
      {"outer_size", {{"width", 1604}, {"height", 1234}}},
      {"inner_position", {{"x", 10}, {"y", 40}}},
      {"outer_position", {{"x", 10}, {"y", 10}}},
      {"scale_factor", 2.0},
      {"cursor_position", {{"x", 100}, {"y", 200}}},
      {"theme", "dark"},
      {"current_monitor", left},
      {"primary_monitor", left},
      {"get_all_windows", {"main"}},
      {"activity_name", nullptr},
      {"scene_identifier", nullptr},
  };
  for (const Case& test : cases)
    EXPECT_EQ(answer("window", test.command), test.expected) << test.command;
  json monitors = answer("window", "available_monitors");
  ASSERT_EQ(monitors.size(), 2u);
  EXPECT_EQ(monitors[0], left);
  EXPECT_EQ(monitors[1]["name"], "right");
}

TEST_F(WindowPluginTest, StateFlagsComeFromTheWindowState) {
  // Each query is paired with a member pointer into WindowState, so one loop covers every flag.
  const std::pair<const char*, bool WindowState::*> flags[] = {
      {"is_fullscreen", &WindowState::fullscreen},
      {"is_minimized", &WindowState::minimized},
      {"is_maximized", &WindowState::maximized},
      {"is_focused", &WindowState::focused},
      {"is_decorated", &WindowState::decorated},
      {"is_resizable", &WindowState::resizable},
      {"is_maximizable", &WindowState::maximizable},
      {"is_minimizable", &WindowState::minimizable},
      {"is_closable", &WindowState::closable},
      {"is_visible", &WindowState::visible},
      {"is_enabled", &WindowState::enabled},
      {"is_always_on_top", &WindowState::always_on_top},
  };
  for (const auto& [command, field] : flags) {
    for (bool value : {true, false}) {
      // Only the flag under test differs from a default WindowState. Since each flag is tried both
      // true and false, a command that reads another field fails on at least one of them.
      webview.fake_window.window_state = WindowState{};
      webview.fake_window.window_state.*field = value;
      EXPECT_EQ(answer("window", command), value) << command;
    }
  }
}

TEST_F(WindowPluginTest, ToggleMaximizeFlipsTheWindowAndAnswersNull) {
  // Each toggle answers null and flips maximized, and the fake counts the toggles.
  EXPECT_EQ(answer("window", "internal_toggle_maximize"), nullptr);
  EXPECT_EQ(answer("window", "is_maximized"), true);
  EXPECT_EQ(answer("window", "internal_toggle_maximize"), nullptr);
  EXPECT_EQ(answer("window", "is_maximized"), false);
  EXPECT_EQ(webview.fake_window.toggles, 2);
}

TEST_F(WindowPluginTest, MonitorFromPointFindsTheMonitorHoldingThePoint) {
  // The left monitor covers x from 0 up to but not including 3840, so 3840 falls on the right
  // monitor and 3839.9 on the left. A point on no monitor answers null.
  EXPECT_EQ(answer("window", "monitor_from_point", {{"x", 3840}, {"y", 10}})["name"], "right");
  EXPECT_EQ(answer("window", "monitor_from_point", {{"x", 3839.9}, {"y", 0}})["name"], "left");
  EXPECT_EQ(answer("window", "monitor_from_point", {{"x", -1}, {"y", 0}}), nullptr);
  EXPECT_EQ(answer("window", "monitor_from_point", {{"x", 100}, {"y", 5000}}), nullptr);
}

TEST_F(WindowPluginTest, LabelsOtherThanTheCallersAndBadArgumentsAreRefused) {
  struct Case {
    std::string plugin;
    std::string command;
    json payload;
    std::string error;
  };
  const Case cases[] = {
      {"window", "title", {{"label", "other"}}, "window not found: other"},
      {"window",
       "inner_size",
       {{"label", 5}},
       "invalid args `label` for command `inner_size`: invalid type: integer `5`, expected a "
       "string"},
      {"window",
       "monitor_from_point",
       {{"x", 1}},
       "invalid args `y` for command `monitor_from_point`: command monitor_from_point missing "
       "required key y"},
      {"window",
       "monitor_from_point",
       {{"x", 1e12}, {"y", 0}},
       "invalid args `x` for command `monitor_from_point`: the coordinate lies outside the "
       "screen's "
       "range"},
      {"webview", "webview_size", {{"label", "other"}}, "webview not found: other"},
  };
  for (const Case& test : cases) {
    auto outcome = plugins.call(webview, test.plugin, test.command, test.payload);
    EXPECT_EQ(outcome.error.value_or("(resolved)"), test.error) << test.command;
  }
  // None of the refused calls touched the window.
  EXPECT_EQ(webview.fake_window.toggles, 0);
  // Naming the caller's own label outright is accepted.
  EXPECT_EQ(answer("window", "title", {{"label", "main"}}), "tarnivo");
}

TEST_F(WindowPluginTest, WebviewCommandsAnswerLabelsAndBounds) {
  // The web view's bounds inside the window are position (0, 8) and size 1600 by 1192.
  webview.fake_window.webview = {{0, 8}, {1600, 1192}};
  EXPECT_EQ(answer("webview", "get_all_webviews"),
            json::array({{{"label", "main"}, {"windowLabel", "main"}}}));
  EXPECT_EQ(answer("webview", "webview_position"), (json{{"x", 0}, {"y", 8}}));
  EXPECT_EQ(answer("webview", "webview_size"), (json{{"width", 1600}, {"height", 1192}}));
}

TEST(WebviewDevtoolsTest, TheToggleOpensNothingWhileDeveloperToolsAreOff) {
  // The toggle resolves with null either way, but it calls toggle_devtools only when devtools is
  // on in the context.
  for (bool devtools : {false, true}) {
    int toggled = 0;
    CorePluginContext context;
    context.devtools = devtools;
    context.toggle_devtools = [&toggled](WebviewHandle&) { ++toggled; };
    CorePlugins plugins(context);
    FakeWebview webview;
    auto outcome = plugins.call(webview, "webview", "internal_toggle_devtools");
    ASSERT_TRUE(outcome.value);
    EXPECT_EQ(*outcome.value, nullptr);
    EXPECT_EQ(toggled, devtools ? 1 : 0);
  }
}

}  // namespace
}  // namespace shell
