#include "scripts/document_scripts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace shell {
namespace {

TEST(DocumentScriptsTest, TheChannelComesFirstUnguardedThenEachPageScriptInsideTheGuard) {
  const std::vector<std::string> page_scripts = {"first();", "second(); // to the line end"};
  std::vector<std::string> installed = document_start_scripts(page_scripts);
  ASSERT_EQ(installed.size(), 3u);
  EXPECT_EQ(installed[0], scripts::message_channel());
  EXPECT_EQ(installed[1], frame_guarded("first();"));
  EXPECT_EQ(installed[2], frame_guarded("second(); // to the line end"));
  EXPECT_EQ(document_start_scripts({}),
            std::vector<std::string>{std::string(scripts::message_channel())});
}

TEST(DocumentScriptsTest, TheGuardNamesTheShellsOriginAndKeepsTheScriptWhole) {
  // The guard around an empty script: its head ends with the line that opens the block.
  const std::string empty = frame_guarded("");
  const std::size_t block = empty.find("{\n");
  ASSERT_NE(block, std::string::npos) << empty;
  const std::string head = empty.substr(0, block + 2);
  const std::string tail = empty.substr(block + 2);
  EXPECT_NE(head.find("if (window === window.top || window.origin === \"shell://localhost\")"),
            std::string::npos)
      << head;
  EXPECT_TRUE(tail.starts_with("\n}")) << tail;
  // Texts that look like the guard's placeholders stay as they are, and a line comment at the
  // end of a script cannot swallow the end of the block.
  const std::string scripts[] = {
      "run();",
      "const a = '__RAW_page_origin__'; const b = '__RAW_script__';",
      "run(); // a comment to the end of the line",
  };
  for (const std::string& script : scripts)
    EXPECT_EQ(frame_guarded(script), head + script + tail);
}

}  // namespace
}  // namespace shell
