/*
 * Checks that a posted bridge message which cannot be read as a command becomes a console.error
 * script on the web view and never reaches the plugin.
 */
#include "bridge/posted_message.h"

#include <gtest/gtest.h>

#include "bridge_fixture.h"

namespace shell {
namespace {

using PostedMessageTest = testing::BridgeTest;

TEST_F(PostedMessageTest, UnparsableMessageWritesTheParserErrorToTheConsole) {
  // The text stops after the colon, seven characters in all, so the parser fails at column 8, the
  // first position past the end.
  m_bridge.handle_bridge_message("{\"cmd\":", "shell://localhost/", m_webview);
  // This is valid JSON without a cmd field, so it passes the parser and fails the later field
  // check, which gives a different message text.
  m_bridge.handle_bridge_message(R"({"callback":1})", "shell://localhost/", m_webview);
  auto scripts = m_webview.scripts();
  ASSERT_EQ(scripts.size(), 2u);
  EXPECT_EQ(scripts[0],
            "console.error(\"JSON error: [json.exception.parse_error.101] parse error at line 1, "
            "column 8: syntax error while parsing value - unexpected end of input; expected '[', "
            "'{', or a literal\")");
  EXPECT_EQ(scripts[1], "console.error(\"JSON error: missing field `cmd`\")");
  EXPECT_TRUE(m_plugin->calls().empty());
}

}  // namespace
}  // namespace shell
