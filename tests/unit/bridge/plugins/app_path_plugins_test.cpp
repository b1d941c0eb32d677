// The registry of core plugins, and the app, path, resources, image and menu commands.

#include <gtest/gtest.h>

#include "unit/bridge/plugins/plugin_fakes.h"

namespace shell {
namespace {

using nlohmann::json;
using testing::CorePlugins;
using testing::FakeWebview;

// The drag-region and developer-tools scripts come with the page script set, not with the
// window and web-view plugins.
TEST(CorePluginsTest, PluginsComeInRegistrationOrderWithoutPageScripts) {
  CorePlugins plugins;
  // Collects the plugin names in the order plugins holds them, and checks that no plugin brings
  // its own page script.
  std::vector<std::string> names;
  for (const auto& plugin : plugins.plugins) {
    names.emplace_back(plugin->name());
    EXPECT_TRUE(plugin->page_script().empty()) << plugin->name();
  }
  EXPECT_EQ(names, (std::vector<std::string>{"app", "event", "image", "menu", "path", "resources",
                                             "webview", "window"}));
}

TEST(CorePluginsTest, CommandsThatAreNotBuiltAreNotTaken) {
  CorePlugins plugins;
  FakeWebview webview;
  // Near misses: wrong case ("Version"), a trailing space ("join "), an empty command and commands
  // that are not built. Each comes back unhandled, with neither a value nor an error.
  const std::pair<const char*, const char*> unbuilt[] = {
      {"image", "new"},     {"image", "size"},    {"menu", "new"},
      {"menu", "popup"},    {"window", "close"},  {"window", "start_dragging"},
      {"webview", "print"}, {"app", "Version"},   {"path", "join "},
      {"event", ""},        {"resources", "open"}};
  for (const auto& [plugin, command] : unbuilt) {
    auto outcome = plugins.call(webview, plugin, command);
    EXPECT_FALSE(outcome.handled) << plugin << "|" << command;
    EXPECT_FALSE(outcome.value || outcome.error);
  }
}

TEST(AppPluginTest, AnswersWhatTheProgramIs) {
  CorePlugins plugins;
  FakeWebview webview;
  // bundle_type answers null, and shell_version is taken from kShellVersion rather than written
  // out.
  const std::pair<const char*, json> cases[] = {
      {"version", "0.1.0"},
      {"name", "tarnivo"},
      {"identifier", "com.velmor.tarnivo"},
      {"shell_version", std::string(kShellVersion)},
      {"bundle_type", nullptr},
      {"supports_multiple_windows", false},
  };
  for (const auto& [command, expected] : cases) {
    auto outcome = plugins.call(webview, "app", command);
    ASSERT_TRUE(outcome.value) << command;
    EXPECT_EQ(*outcome.value, expected) << command;
  }
}

TEST(AppPluginTest, ListenersAreRegisteredOnChannelsAndRemovedOnce) {
  CorePlugins plugins;
  FakeWebview webview;
  // register_listener takes its handler in the `__CHANNEL__:ID` form, while remove_listener names
  // the listener by event and numeric channelId; removing the same pair a second time reports that
  // no listener is left.
  auto registered = plugins.call(webview, "app", "register_listener",
                                 json{{"event", "back"}, {"handler", "__CHANNEL__:9"}});
  ASSERT_TRUE(registered.value) << registered.error.value_or("");
  auto removed =
      plugins.call(webview, "app", "remove_listener", json{{"event", "back"}, {"channelId", 9}});
  ASSERT_TRUE(removed.value) << removed.error.value_or("");
  auto again =
      plugins.call(webview, "app", "remove_listener", json{{"event", "back"}, {"channelId", 9}});
  EXPECT_EQ(again.error.value_or(""), "no listener for event back on channel 9");

  // Bad handlers get the channel parser's error, prefixed with the argument and command names;
  // 99999999999 does not fit in 32 bits, and a leading sign is refused.
  for (const char* handler :
       {"9", "__CHANNEL__:", "__CHANNEL__:x", "__CHANNEL__:99999999999", "__CHANNEL__:+9"}) {
    auto bad = plugins.call(webview, "app", "register_listener",
                            json{{"event", "back"}, {"handler", handler}});
    EXPECT_EQ(bad.error.value_or(""),
              "invalid args `handler` for command `register_listener`: invalid channel value `" +
                  std::string(handler) + "`, expected a string in the `__CHANNEL__:ID` format");
  }
}

TEST(PathPluginTest, CommandsAnswerThePathArithmeticAndTheGivenFolders) {
  // The context supplies the identifier and user folders; directory 12 resolves under the temp
  // folder and 14 under the data folder plus the identifier.
  CorePluginContext context;
  context.identifier = "com.example.app";
  context.user_folders.temp = "/tmp";
  context.user_folders.data = "/home/u/.local/share";
  CorePlugins plugins(context);
  FakeWebview webview;
  struct Case {
    std::string command;
    json payload;
    json expected;
  };
  // join resolves "..", so "/a" and "b/../c" give "/a/c"; normalize keeps a trailing slash;
  // basename strips `ext` only when it is given.
  const Case cases[] = {
      {"join", {{"paths", {"/a", "b/../c"}}}, "/a/c"},
      {"normalize", {{"path", "a//b/./"}}, "a/b/"},
      {"dirname", {{"path", "/a/b.txt"}}, "/a"},
      {"basename", {{"path", "/a/b.txt"}, {"ext", ".txt"}}, "b"},
      {"basename", {{"path", "/a/b.txt"}}, "b.txt"},
      {"extname", {{"path", "/a/b.txt"}}, ".txt"},
      {"is_absolute", {{"path", "/a"}}, true},
      {"resolve", {{"paths", {"/x", "y"}}}, "/x/y"},
      {"resolve_directory", {{"directory", 12}, {"path", "f.txt"}}, "/tmp/f.txt"},
      {"resolve_directory", {{"directory", 14}}, "/home/u/.local/share/com.example.app"},
  };
  for (const Case& test : cases) {
    auto outcome = plugins.call(webview, "path", test.command, test.payload);
    ASSERT_TRUE(outcome.value) << test.command << ": " << outcome.error.value_or("");
    EXPECT_EQ(*outcome.value, test.expected) << test.command;
  }
}

TEST(PathPluginTest, BadArgumentsAreRefused) {
  CorePlugins plugins;
  FakeWebview webview;
  struct Case {
    std::string command;
    json payload;
    std::string error;
  };
  // Argument errors name the argument, the command and the expected type; an unknown directory
  // number gets its own message without that prefix.
  const Case cases[] = {
      {"join",
       {{"paths", "/a"}},
       "invalid args `paths` for command `join`: invalid type: string \"/a\", expected a sequence"},
      {"join",
       {{"paths", {"/a", 1}}},
       "invalid args `paths` for command `join`: invalid type: integer `1`, expected a string"},
      {"dirname", json::object(),
       "invalid args `path` for command `dirname`: command dirname missing required key path"},
      {"resolve_directory", {{"directory", 99}}, "unknown base directory 99"},
      {"resolve_directory",
       {{"directory", 12}, {"path", 3}},
       "invalid args `path` for command `resolve_directory`: invalid type: integer `3`, expected a "
       "string"},
  };
  for (const Case& test : cases) {
    auto outcome = plugins.call(webview, "path", test.command, test.payload);
    EXPECT_EQ(outcome.error.value_or("(resolved)"), test.error) << test.command;
  }
}

// No resource id is known, so close fails for any number; a rid that is not a number fails the u32
// type check first.
TEST(ResourcesPluginTest, EveryResourceIdIsUnknown) {
  CorePlugins plugins;
  FakeWebview webview;
  EXPECT_EQ(plugins.call(webview, "resources", "close", json{{"rid", 3}}).error.value_or(""),
            "resource id 3 is invalid");
  EXPECT_EQ(plugins.call(webview, "resources", "close", json{{"rid", "3"}}).error.value_or(""),
            "invalid args `rid` for command `close`: invalid type: string \"3\", expected u32");
}

}  // namespace
}  // namespace shell
