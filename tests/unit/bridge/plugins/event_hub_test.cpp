/*
 * Tests the free functions behind the event hub. parse_event_target turns a target object or a
 * bare label into an EventTarget. target_matches decides whether a listener hears an event.
 * check_event_name limits the characters a name may hold. dispatch_script builds the page script
 * that delivers an event to a list of listener ids; these tests read only that script's text.
 */
#include "bridge/plugins/event_hub.h"

#include <gtest/gtest.h>

namespace shell {
namespace {

using Kind = EventTarget::Kind;

TEST(EventTargetTest, ParsesEveryKindAndRefusesMalformedTargets) {
  EXPECT_EQ(*parse_event_target({{"kind", "Any"}}), (EventTarget{Kind::Any, ""}));
  // App ignores any label given with it, so the parsed target's label is empty.
  EXPECT_EQ(*parse_event_target({{"kind", "App"}, {"label", "ignored"}}),
            (EventTarget{Kind::App, ""}));
  EXPECT_EQ(*parse_event_target({{"kind", "WebviewWindow"}, {"label", "main"}}),
            (EventTarget{Kind::WebviewWindow, "main"}));
  // A bare string, not an object, is taken as kind AnyLabel with that string as the label.
  EXPECT_EQ(*parse_event_target("main"), (EventTarget{Kind::AnyLabel, "main"}));

  struct Case {
    nlohmann::json value;
    std::string error;
  };
  const Case cases[] = {
      {nullptr, "expected a target object with a `kind`"},
      {{{"label", "main"}}, "missing target `kind`"},
      {{{"kind", "Tray"}},
       "unknown target kind `Tray`, expected one of Any, AnyLabel, App, Window, Webview, "
       "WebviewWindow"},
      {{{"kind", "Window"}}, "target kind `Window` needs a text `label`"},
      {{{"kind", "Window"}, {"label", 3}}, "target kind `Window` needs a text `label`"},
  };
  for (const Case& test : cases) {
    auto parsed = parse_event_target(test.value);
    ASSERT_FALSE(parsed) << test.value;
    EXPECT_EQ(parsed.error(), test.error);
  }
}

TEST(EventTargetTest, MatchesByKindAndLabel) {
  struct Case {
    EventTarget listener;
    EventTarget event;
    bool matches;
  };
  // Any on either side hears everything, and AnyLabel needs only an equal label. Window and
  // Webview never match each other, but each matches WebviewWindow or AnyLabel with the same
  // label. Apart from Any, App matches only App.
  const Case cases[] = {
      {{Kind::Any}, {Kind::Window, "main"}, true},
      {{Kind::Window, "main"}, {Kind::Any}, true},
      {{Kind::AnyLabel, "main"}, {Kind::Webview, "main"}, true},
      {{Kind::AnyLabel, "main"}, {Kind::App}, false},
      {{Kind::Window, "main"}, {Kind::AnyLabel, "main"}, true},
      {{Kind::Window, "main"}, {Kind::Window, "other"}, false},
      {{Kind::Window, "main"}, {Kind::Webview, "main"}, false},
      {{Kind::WebviewWindow, "main"}, {Kind::Window, "main"}, true},
      {{Kind::Webview, "main"}, {Kind::WebviewWindow, "main"}, true},
      {{Kind::App}, {Kind::App}, true},
      {{Kind::App}, {Kind::Window, "main"}, false},
  };
  // The failure message prints both targets through event_target_json, so a wrong case names its
  // pair.
  for (const Case& test : cases)
    EXPECT_EQ(target_matches(test.listener, test.event), test.matches)
        << event_target_json(test.listener) << " hearing " << event_target_json(test.event);
}

TEST(EventNameTest, AllowsTheShellsWindowEventNamesAndRefusesScriptCharacters) {
  for (const char* name : {"shell://drag-drop", "my_event", "a/b:c-d", "X9"})
    EXPECT_TRUE(check_event_name(name)) << name;
  // Empty names, spaces, quotes, dots, non-ASCII letters and newlines are all refused.
  for (const char* name : {"", "a b", "a'b", "a\"b", "a.b", "é", "a\nb"})
    EXPECT_FALSE(check_event_name(name)) << name;
}

// What the scripts do in a page is tested by running them in Node (tests/scripts); here,
// which form the event data takes. An object literal is the fast form, but a member named
// "__proto__" in one would set the payload's prototype, so any text that can hold such a
// member goes through JSON.parse.
TEST(EventScriptsTest, DispatchUsesJsonParseOnlyWhereAMemberNamedProtoCanBe) {
  // parsed tells whether the script must use the JSON.parse form. A key named __proto__ at any
  // depth selects it, and so does that text as a plain string value. Keys that only contain it,
  // and an escaped quoted copy inside a text, do not.
  struct Case {
    nlohmann::json payload;
    bool parsed;
  } cases[] = {
      {{{"n", 1}}, false},
      {nullptr, false},
      {{{"__proto__", {{"polluted", true}}}}, true},
      {{{"list", {{{"__proto__", 1}}}}}, true},
      {{{"name", "__proto__"}}, true},  // only costs the slower form
      {{{"__proto___", 1}, {"x__proto__", 2}}, false},
      {{{"said", "\"__proto__\""}}, false},  // quotes inside a text are escaped
  };
  for (const Case& c : cases) {
    // Listener ids 3 and 5 are passed, and whichever form is chosen, the script must end by
    // passing them as the array [3,5].
    std::string script = dispatch_script("ping", c.payload, {3, 5});
    EXPECT_EQ(script.find("dispatch(JSON.parse('") != std::string::npos, c.parsed) << script;
    EXPECT_NE(script.find(", [3,5]);"), std::string::npos) << script;
  }
  // In the literal form, the event name and payload are wrapped in one object,
  // {"event":"ping","payload":{"n":1}}, which is followed by the ids.
  EXPECT_NE(dispatch_script("ping", {{"n", 1}}, {3})
                .find("dispatch({\"event\":\"ping\",\"payload\":{\"n\":1}}, [3]);"),
            std::string::npos);
}

TEST(EventScriptsTest, PayloadTextThatIsNotUtf8CannotBreakTheScript) {
  // The path holds the byte 0xff, which cannot appear in valid UTF-8.
  std::string script = dispatch_script("drop", {{"path", std::string("/tmp/\xff.txt")}}, {1});
  // The bad byte comes out as U+FFFD, whose UTF-8 bytes are EF BF BD, so the script text stays
  // valid.
  EXPECT_NE(script.find("\"/tmp/\xef\xbf\xbd.txt\""), std::string::npos);
}

}  // namespace
}  // namespace shell
