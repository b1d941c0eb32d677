// The event plugin and the hub behind it, through the plugin's commands as pages send them.

#include <gtest/gtest.h>

#include "unit/bridge/plugins/plugin_fakes.h"

namespace shell {
namespace {

using nlohmann::json;
using testing::CorePlugins;
using testing::FakeWebview;

// Fixture with two fake web views, labelled main and other, that share one set of core plugins.
// This lets a listen from one page be checked against emits from either page.
class EventPluginTest : public ::testing::Test {
 protected:
  // Sends the event plugin's listen command as a page would and returns the event id it resolves
  // with. An unhandled or rejected call fails the test, and 0 is returned.
  std::uint32_t listen(FakeWebview& webview, const std::string& event, json target,
                       std::uint32_t handler) {
    auto outcome = plugins.call(webview, "event", "listen",
                                json{{"event", event}, {"target", target}, {"handler", handler}});
    EXPECT_TRUE(outcome.handled);
    EXPECT_TRUE(outcome.value) << outcome.error.value_or("");
    return outcome.value ? outcome.value->get<std::uint32_t>() : 0;
  }
  // Builds the expected delivery script with dispatch_script, so the tests compare whole script
  // texts.
  static std::string delivery(const std::string& event, const json& payload,
                              std::vector<std::uint32_t> ids) {
    return dispatch_script(event, payload, ids);
  }

  CorePlugins plugins;
  // An empty permission set for the Invocations built by hand, which bypass CorePlugins::call.
  permissions::ResolvedPermissionSet permissions{{}, {}, {}, {}, false};
  FakeWebview main{"main"};
  FakeWebview other{"other"};
};

TEST_F(EventPluginTest, ListenAddsTheRecordInTheCallingPageAndAnswersTheEventId) {
  std::uint32_t first = listen(main, "ping", {{"kind", "Any"}}, 11);
  std::uint32_t second = listen(main, "ping", {{"kind", "Any"}}, 12);
  // Each listen gets a fresh event id, even for the same event and target.
  EXPECT_NE(first, second);
  // Each call adds one records script to the calling page only. The first script holds just the
  // first record: event, id, handler 11 and target Any.
  ASSERT_EQ(main.scripts().size(), 2u);
  EXPECT_EQ(main.scripts()[0],
            listen_records_script({{"ping", first, 11, {EventTarget::Kind::Any}}}));
  EXPECT_TRUE(other.scripts().empty());
}

// A page that listens many times at once gets one script for all of them, and each call is
// answered only after that script, so no answer reaches the page before its record.
TEST_F(EventPluginTest, ListensOfOneTurnShareOneScriptThatPrecedesTheirAnswers) {
  // hold_deferred keeps deferred tasks queued until run_deferred, so the test chooses when the
  // page's turn ends.
  main.hold_deferred = true;
  std::vector<std::string> log;
  auto listen_held = [&](const std::string& event, std::uint32_t handler) {
    // Each answer is logged with the number of scripts the page had when it arrived. This shows
    // that no answer comes before the records script.
    auto responder = std::make_shared<CommandResponder>([&log, this](CommandResult result) {
      log.push_back("answer " + std::get<JsonReply>(result).text + " after " +
                    std::to_string(main.scripts().size()) + " scripts");
    });
    Invocation invocation{
        main,
        "listen",
        json{{"event", event}, {"target", {{"kind", "Any"}}}, {"handler", handler}},
        {},
        responder,
        {},
        permissions};
    EXPECT_TRUE(plugins.plugin("event").handle_command(invocation));
  };
  listen_held("a", 1);
  listen_held("b", 2);
  listen_held("a", 3);
  // Nothing has been sent or answered yet, and the three listens wait on a single deferred task.
  EXPECT_TRUE(log.empty());
  EXPECT_TRUE(main.scripts().empty());
  ASSERT_EQ(main.deferred.size(), 1u);

  main.run_deferred();
  ASSERT_EQ(main.scripts().size(), 1u);
  const EventTarget any{EventTarget::Kind::Any};
  // The one script holds the three records in call order. Here ids 1 to 3 happen to equal handlers
  // 1 to 3.
  EXPECT_EQ(main.scripts()[0],
            listen_records_script({{"a", 1, 1, any}, {"b", 2, 2, any}, {"a", 3, 3, any}}));
  EXPECT_EQ(log, (std::vector<std::string>{"answer 1 after 1 scripts", "answer 2 after 1 scripts",
                                           "answer 3 after 1 scripts"}));

  // An event emitted before the turn ends sends the waiting records first.
  listen_held("a", 4);
  // emit first flushes the held record for handler 4, then delivers. The delivery lists ids 1, 3
  // and 4, the listeners of event a.
  plugins.call(main, "event", "emit", json{{"event", "a"}});
  ASSERT_EQ(main.scripts().size(), 3u);
  EXPECT_EQ(main.scripts()[1], listen_records_script({{"a", 4, 4, any}}));
  EXPECT_EQ(main.scripts()[2], delivery("a", nullptr, {1, 3, 4}));
  // The deferred task finds nothing left to send, so the count stays at three.
  main.run_deferred();
  EXPECT_EQ(main.scripts().size(), 3u);
}

// Records still waiting when the page's document is replaced belong to the document that is
// gone: the new one never gets them, and the calls are still answered.
TEST_F(EventPluginTest, ANewDocumentDropsRecordsThatWereStillWaiting) {
  main.hold_deferred = true;
  int answers = 0;
  auto responder = std::make_shared<CommandResponder>([&](CommandResult) { ++answers; });
  Invocation invocation{
      main,       "listen",  json{{"event", "a"}, {"target", {{"kind", "Any"}}}, {"handler", 1}},
      {},         responder, {},
      permissions};
  plugins.plugin("event").handle_command(invocation);
  // forget_webview answers the held listen at once, so answers is 1 before the deferred task runs.
  plugins.events->forget_webview(main);
  EXPECT_EQ(answers, 1);
  // Neither the deferred task nor the emit sends anything afterwards, because the dropped record
  // never reached the page.
  main.run_deferred();
  plugins.call(main, "event", "emit", json{{"event", "a"}});
  EXPECT_TRUE(main.scripts().empty());
}

TEST_F(EventPluginTest, EmitReachesEveryListenerOfTheEventOncePerPage) {
  std::uint32_t a = listen(main, "ping", {{"kind", "Any"}}, 1);
  std::uint32_t b = listen(main, "ping", {{"kind", "Window"}, {"label", "main"}}, 2);
  std::uint32_t c = listen(other, "ping", {{"kind", "App"}}, 3);
  listen(other, "pong", {{"kind", "Any"}}, 4);
  main.clear_scripts();
  other.clear_scripts();

  // Listener c has kind App on the other page and still hears a plain emit, while the pong
  // listener hears nothing. Each page gets exactly one script, listing only its own ids.
  auto outcome = plugins.call(main, "event", "emit", json{{"event", "ping"}, {"payload", {1, 2}}});
  ASSERT_TRUE(outcome.value);
  // emit resolves with null.
  EXPECT_EQ(*outcome.value, nullptr);
  EXPECT_EQ(main.scripts(), std::vector<std::string>{delivery("ping", {1, 2}, {a, b})});
  EXPECT_EQ(other.scripts(), std::vector<std::string>{delivery("ping", {1, 2}, {c})});
}

TEST_F(EventPluginTest, EmitToReachesOnlyMatchingTargetsAndAbsentPayloadIsNull) {
  listen(main, "ping", {{"kind", "Window"}, {"label", "main"}}, 1);
  std::uint32_t to_other = listen(other, "ping", {{"kind", "Window"}, {"label", "other"}}, 2);
  std::uint32_t any = listen(other, "ping", {{"kind", "Any"}}, 3);
  main.clear_scripts();
  other.clear_scripts();

  // A bare label as the target reaches other's listeners for Window other and for Any. main's
  // Window main listener is skipped. With no payload given, the delivery carries null.
  auto outcome =
      plugins.call(main, "event", "emit_to", json{{"target", "other"}, {"event", "ping"}});
  ASSERT_TRUE(outcome.value) << outcome.error.value_or("");
  EXPECT_TRUE(main.scripts().empty());
  EXPECT_EQ(other.scripts(), std::vector<std::string>{delivery("ping", nullptr, {to_other, any})});
}

TEST_F(EventPluginTest, UnlistenStopsDeliveryAndIsHarmlessTwice) {
  std::uint32_t id = listen(main, "ping", {{"kind", "Any"}}, 1);
  main.clear_scripts();
  // The same id is unlistened twice, and the second call must also resolve.
  for (int i = 0; i < 2; ++i) {
    auto outcome =
        plugins.call(main, "event", "unlisten", json{{"event", "ping"}, {"eventId", id}});
    ASSERT_TRUE(outcome.value) << outcome.error.value_or("");
  }
  plugins.call(main, "event", "emit", json{{"event", "ping"}});
  EXPECT_TRUE(main.scripts().empty());
}

TEST_F(EventPluginTest, ANewDocumentDropsOnlyItsWebviewsListeners) {
  listen(main, "ping", {{"kind", "Any"}}, 1);
  std::uint32_t kept = listen(other, "ping", {{"kind", "Any"}}, 2);
  // forget_webview drops only main's listeners, so an emit sent from main still reaches other's
  // listener.
  plugins.events->forget_webview(main);
  main.clear_scripts();
  other.clear_scripts();

  plugins.call(main, "event", "emit", json{{"event", "ping"}});
  EXPECT_TRUE(main.scripts().empty());
  EXPECT_EQ(other.scripts(), std::vector<std::string>{delivery("ping", nullptr, {kept})});
}

TEST_F(EventPluginTest, NativeWindowEventsReachTheListenersOfThatWindow) {
  std::uint32_t window =
      listen(main, "shell://drag-drop", {{"kind", "Window"}, {"label", "main"}}, 1);
  std::uint32_t any = listen(main, "shell://drag-drop", {{"kind", "Any"}}, 2);
  listen(main, "shell://drag-drop", {{"kind", "Webview"}, {"label", "main"}}, 3);
  listen(other, "shell://drag-drop", {{"kind", "Window"}, {"label", "other"}}, 4);
  main.clear_scripts();
  other.clear_scripts();

  json payload = {{"paths", {"/tmp/a.txt"}}, {"position", {{"x", 5}, {"y", 6}}}};
  // A native event from main's window reaches the Window main and Any listeners. The Webview main
  // listener is left out, since Window and Webview do not match, and other's Window other listener
  // is skipped.
  plugins.events->emit_event(main, "shell://drag-drop", payload);
  EXPECT_EQ(main.scripts(),
            std::vector<std::string>{delivery("shell://drag-drop", payload, {window, any})});
  EXPECT_TRUE(other.scripts().empty());
}

TEST_F(EventPluginTest, BadArgumentsAreRefusedWithTheirKey) {
  struct Case {
    std::string command;
    json payload;
    std::string error;
  };
  // Each error names the bad key and the command, then gives the reason. A negative handler or a
  // string id is refused as not a u32.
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
    auto outcome = plugins.call(main, "event", test.command, test.payload);
    EXPECT_TRUE(outcome.handled);
    EXPECT_EQ(outcome.error.value_or("(resolved)"), test.error) << test.command;
  }
  // None of the refused calls may add a script to the page.
  EXPECT_TRUE(main.scripts().empty());

  // A Bytes payload in place of JSON must also be rejected; only that some error is given is
  // checked.
  auto bytes = plugins.call(main, "event", "emit", Bytes{1, 2});
  EXPECT_TRUE(bytes.error);
}

}  // namespace
}  // namespace shell
