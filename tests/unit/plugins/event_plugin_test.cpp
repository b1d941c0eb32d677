// The event plugin and the hub behind it, through the plugin's commands as pages send them.

#include <gtest/gtest.h>

#include "unit/plugins/plugin_fakes.h"

namespace shell {
namespace {

using nlohmann::json;
using testing::CorePlugins;
using testing::FakeWebview;

// Each test sends plugin commands through CorePlugins from one of two fake webviews; each webview
// records in `scripts` the scripts run in it, which the tests compare exactly.
class EventPluginTest : public ::testing::Test {
 protected:
  // Asserts that the listen command was handled and succeeded, then returns the answered event id,
  // or 0 when it failed so the test can go on.
  std::uint32_t listen(FakeWebview& webview, const std::string& event, json target,
                       std::uint32_t handler) {
    auto outcome = plugins.call(webview, "event", "listen",
                                json{{"event", event}, {"target", target}, {"handler", handler}});
    EXPECT_TRUE(outcome.handled);
    EXPECT_TRUE(outcome.value) << outcome.error.value_or("");
    return outcome.value ? outcome.value->get<std::uint32_t>() : 0;
  }
  // Builds the expected delivery text with dispatch_script, so comparisons check the event,
  // payload and handler ids rather than the script's wording.
  static std::string delivery(const std::string& event, const json& payload,
                              std::vector<std::uint32_t> ids) {
    return dispatch_script(event, payload, ids);
  }

  CorePlugins plugins;
  FakeWebview main{"main"};
  FakeWebview other{"other"};
};

// Each listen runs one script, only in the calling page, and two listens on the same event still
// get different ids.
TEST_F(EventPluginTest, ListenAddsTheRecordInTheCallingPageAndAnswersTheEventId) {
  std::uint32_t first = listen(main, "ping", {{"kind", "Any"}}, 11);
  std::uint32_t second = listen(main, "ping", {{"kind", "Any"}}, 12);
  EXPECT_NE(first, second);
  ASSERT_EQ(main.scripts.size(), 2u);
  EXPECT_EQ(main.scripts[0], listen_script("ping", first, {EventTarget::Kind::Any}, 11));
  EXPECT_TRUE(other.scripts.empty());
}

// One emit gives each page a single script that lists all of its matching ids in listen order. The
// "pong" listener is left out, and the command answers null.
TEST_F(EventPluginTest, EmitReachesEveryListenerOfTheEventOncePerPage) {
  std::uint32_t a = listen(main, "ping", {{"kind", "Any"}}, 1);
  std::uint32_t b = listen(main, "ping", {{"kind", "Window"}, {"label", "main"}}, 2);
  std::uint32_t c = listen(other, "ping", {{"kind", "App"}}, 3);
  listen(other, "pong", {{"kind", "Any"}}, 4);
  main.scripts.clear();
  other.scripts.clear();

  auto outcome = plugins.call(main, "event", "emit", json{{"event", "ping"}, {"payload", {1, 2}}});
  ASSERT_TRUE(outcome.value);
  EXPECT_EQ(*outcome.value, nullptr);
  EXPECT_EQ(main.scripts, std::vector<std::string>{delivery("ping", {1, 2}, {a, b})});
  EXPECT_EQ(other.scripts, std::vector<std::string>{delivery("ping", {1, 2}, {c})});
}

// emit_to "other" skips main's listener for the main window. In other, both the window-"other"
// listener and the Any listener are reached, and the absent payload is delivered as null.
TEST_F(EventPluginTest, EmitToReachesOnlyMatchingTargetsAndAbsentPayloadIsNull) {
  listen(main, "ping", {{"kind", "Window"}, {"label", "main"}}, 1);
  std::uint32_t to_other = listen(other, "ping", {{"kind", "Window"}, {"label", "other"}}, 2);
  std::uint32_t any = listen(other, "ping", {{"kind", "Any"}}, 3);
  main.scripts.clear();
  other.scripts.clear();

  auto outcome =
      plugins.call(main, "event", "emit_to", json{{"target", "other"}, {"event", "ping"}});
  ASSERT_TRUE(outcome.value) << outcome.error.value_or("");
  EXPECT_TRUE(main.scripts.empty());
  EXPECT_EQ(other.scripts, std::vector<std::string>{delivery("ping", nullptr, {to_other, any})});
}

// The second unlisten of the same id still answers success rather than an error.
TEST_F(EventPluginTest, UnlistenStopsDeliveryAndIsHarmlessTwice) {
  std::uint32_t id = listen(main, "ping", {{"kind", "Any"}}, 1);
  main.scripts.clear();
  for (int i = 0; i < 2; ++i) {
    auto outcome =
        plugins.call(main, "event", "unlisten", json{{"event", "ping"}, {"eventId", id}});
    ASSERT_TRUE(outcome.value) << outcome.error.value_or("");
  }
  plugins.call(main, "event", "emit", json{{"event", "ping"}});
  EXPECT_TRUE(main.scripts.empty());
}

// forget_webview drops main's listeners only. An emit sent from main still reaches the listener
// that other kept.
TEST_F(EventPluginTest, ANewDocumentDropsOnlyItsWebviewsListeners) {
  listen(main, "ping", {{"kind", "Any"}}, 1);
  std::uint32_t kept = listen(other, "ping", {{"kind", "Any"}}, 2);
  plugins.events->forget_webview(main);
  main.scripts.clear();
  other.scripts.clear();

  plugins.call(main, "event", "emit", json{{"event", "ping"}});
  EXPECT_TRUE(main.scripts.empty());
  EXPECT_EQ(other.scripts, std::vector<std::string>{delivery("ping", nullptr, {kept})});
}

// A native event for the main window reaches its Window and Any listeners but not the Webview-kind
// listener (handler 3), nor other's window listener.
TEST_F(EventPluginTest, NativeWindowEventsReachTheListenersOfThatWindow) {
  std::uint32_t window =
      listen(main, "shell://drag-drop", {{"kind", "Window"}, {"label", "main"}}, 1);
  std::uint32_t any = listen(main, "shell://drag-drop", {{"kind", "Any"}}, 2);
  listen(main, "shell://drag-drop", {{"kind", "Webview"}, {"label", "main"}}, 3);
  listen(other, "shell://drag-drop", {{"kind", "Window"}, {"label", "other"}}, 4);
  main.scripts.clear();
  other.scripts.clear();

  json payload = {{"paths", {"/tmp/a.txt"}}, {"position", {{"x", 5}, {"y", 6}}}};
  plugins.events->emit_event(main, "shell://drag-drop", payload);
  EXPECT_EQ(main.scripts,
            std::vector<std::string>{delivery("shell://drag-drop", payload, {window, any})});
  EXPECT_TRUE(other.scripts.empty());
}

// Each error names the argument key and the command, and its full text is compared exactly. A
// refused command runs no script, and a binary body for emit is refused too.
TEST_F(EventPluginTest, BadArgumentsAreRefusedWithTheirKey) {
  struct Case {
    std::string command;
    json payload;
    std::string error;
  };
  const Case cases[] = {
      {"listen",
       {{"target", {{"kind", "Any"}}}, {"handler", 1}},
       "invalid args `event` for command `listen`: command listen missing required key event"},
      {"listen",
       {{"event", "a b"}, {"target", {{"kind", "Any"}}}, {"handler", 1}},
       "invalid args `event` for command `listen`: Event name must include only alphanumeric "
       "characters, `-`, `/`, `:` and `_`."},
      {"listen",
       {{"event", "x"}, {"target", {{"kind", "Nope"}}}, {"handler", 1}},
       "invalid args `target` for command `listen`: unknown target kind `Nope`, expected one of "
       "Any, AnyLabel, App, Window, Webview, WebviewWindow"},
      {"listen",
       {{"event", "x"}, {"target", {{"kind", "Any"}}}, {"handler", -1}},
       "invalid args `handler` for command `listen`: invalid value: integer `-1`, expected u32"},
      {"unlisten",
       {{"event", "x"}, {"eventId", "1"}},
       "invalid args `eventId` for command `unlisten`: invalid type: string \"1\", expected u32"},
      {"emit",
       {{"payload", 1}},
       "invalid args `event` for command `emit`: command emit missing required key event"},
      {"emit_to",
       {{"event", "x"}},
       "invalid args `target` for command `emit_to`: command emit_to missing required key target"},
  };
  for (const Case& test : cases) {
    // value_or("(resolved)") makes a case that wrongly succeeds fail with a readable text instead
    // of an empty optional.
    auto outcome = plugins.call(main, "event", test.command, test.payload);
    EXPECT_TRUE(outcome.handled);
    EXPECT_EQ(outcome.error.value_or("(resolved)"), test.error) << test.command;
  }
  EXPECT_TRUE(main.scripts.empty());

  auto bytes = plugins.call(main, "event", "emit", Bytes{1, 2});
  EXPECT_TRUE(bytes.error);
}

}  // namespace
}  // namespace shell
