/*
 * Tests how a Channel delivers replies to a page: each send writes one script into the fake web
 * view. Small bodies ride inline in a runCallback call. Past a size limit, the body is stored in a
 * ChannelDataIpcQueue under a fresh data id, and the page gets a fetch script that pulls it back.
 * The tests set the data-id counter with set_next_channel_data_id_for_testing before sending, so
 * the expected ids are known. They also check that a stored body can be taken only once.
 */
#include "bridge/channel.h"

#include <gtest/gtest.h>

#include "bridge_fakes.h"

namespace shell {
namespace {

using testing::FakeWebview;

// Builds the script expected for a queued body: the page invokes the channel fetch command with
// the data id in the Shell-Channel-Id header, then hands the response through `then` to
// runCallback for `channel`. For example, fetch_script(5, 77, "response") asks for id 5 and calls
// back 77.
std::string fetch_script(std::uint32_t data_id, std::uint32_t channel, std::string_view then) {
  return "window.__SHELL_INTERNALS__.invoke('plugin:__SHELL_CHANNEL__|fetch', null, { headers: "
         "{ 'Shell-Channel-Id': '" +
         std::to_string(data_id) +
         "' } }).then((response) => "
         "window.__SHELL_INTERNALS__.runCallback(" +
         std::to_string(channel) + ", " + std::string(then) + ")).catch(console.error)";
}

// A JSON object whose text is exactly `size` bytes.
std::string json_object_of_size(std::size_t size) {
  // The wrapper {"k":""} takes 8 bytes, so size - 8 filler characters make the text exactly size
  // bytes long; callers pass sizes of at least 8.
  std::string text = "{\"k\":\"" + std::string(size - 8, 'x') + "\"}";
  EXPECT_EQ(text.size(), size);
  return text;
}

TEST(ChannelTest, SmallBodiesGoInlineAndLargeOnesAreQueued) {
  // The cases sit on both sides of each limit: JSON text of 8191 bytes goes inline while 8192 is
  // queued, and 1023 raw bytes go inline while 1024 are queued.
  set_next_channel_data_id_for_testing(40);
  struct Case {
    ChannelBody body;
    bool queued;
  } cases[] = {
      {JsonReply{json_object_of_size(8191)}, false},
      {JsonReply{json_object_of_size(8192)}, true},
      {BytesReply{Bytes(1023, 1)}, false},
      {BytesReply{Bytes(1024, 1)}, true},
  };
  for (auto& c : cases) {
    FakeWebview webview;
    ChannelDataIpcQueue queue;
    // send consumes its body, so a copy is sent and c.body stays intact for comparing the stored
    // variant's index.
    ChannelBody copy = c.body;
    Channel(webview, queue, 9, Channel::Kind::Callback).send(std::move(copy));
    ASSERT_EQ(webview.scripts().size(), 1u);
    std::string script = webview.scripts()[0];
    if (!c.queued) {
      EXPECT_EQ(queue.size(), 0u);
      if (auto* json = std::get_if<JsonReply>(&c.body))
        EXPECT_EQ(script, "window.__SHELL_INTERNALS__.runCallback(9, " + json->text + ")");
      else
        EXPECT_TRUE(
            script.starts_with("window.__SHELL_INTERNALS__.runCallback(9, new "
                               "Uint8Array([1,1,"));
      continue;
    }
    // The queued body took the last id handed out, so the counter minus one is its id.
    std::uint32_t id = next_channel_data_id() - 1;
    EXPECT_EQ(script, fetch_script(id, 9, "response"));
    auto stored = queue.take(id);
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->index(), c.body.index());
    // take removes the entry, so asking a second time finds nothing.
    EXPECT_FALSE(queue.take(id)) << "a body is fetched once";
  }
}

TEST(ChannelTest, IndexedChannelNumbersMessagesAndEndsOnRelease) {
  FakeWebview webview;
  ChannelDataIpcQueue queue;
  set_next_channel_data_id_for_testing(5);
  {
    auto channel = Channel::from_arg("__CHANNEL__:77", webview, queue);
    ASSERT_TRUE(channel);
    // Each message carries an index counting from 0; byte bodies arrive as a Uint8Array buffer
    // under `message`.
    channel->send(JsonReply{"1"});
    channel->send(BytesReply{{1, 2}});
    // 9000 bytes is over the JSON limit, so this one is queued under id 5, and the index is built
    // into the expression passed to runCallback.
    channel->send(JsonReply{json_object_of_size(9000)});
  }
  // Leaving the block destroys the channel, which sends a last `end` message with the next index,
  // 3.
  EXPECT_EQ(webview.scripts(),
            (std::vector<std::string>{
                "window.__SHELL_INTERNALS__.runCallback(77, { message: 1, index: 0 })",
                "window.__SHELL_INTERNALS__.runCallback(77, { message: new "
                "Uint8Array([1,2]).buffer, index: 1 })",
                fetch_script(5, 77, "{ message: response, index: 2 }"),
                "window.__SHELL_INTERNALS__.runCallback(77, { end: true, index: 3 })",
            }));
}

// Every refused value gets the same error, quoting the value as given; a non-string such as 5 is
// shown in its JSON form. 4294967296 is one past the largest 32-bit id.
TEST(ChannelTest, ChannelArgumentsInTheWrongFormAreRefused) {
  FakeWebview webview;
  ChannelDataIpcQueue queue;
  struct Case {
    nlohmann::json value;
    std::string shown;
  } cases[] = {
      {"__CHANNEL__:", "__CHANNEL__:"},
      {"__CHANNEL__:x", "__CHANNEL__:x"},
      {"__CHANNEL__:4294967296", "__CHANNEL__:4294967296"},
      // Digits alone: the sign that header ids may carry is not part of a channel value.
      {"__CHANNEL__:+5", "__CHANNEL__:+5"},
      {"channel:1", "channel:1"},
      {5, "5"},
  };
  for (const auto& c : cases) {
    auto channel = Channel::from_arg(c.value, webview, queue);
    ASSERT_FALSE(channel);
    EXPECT_EQ(channel.error(), "invalid channel value `" + c.shown +
                                   "`, expected a string in the `__CHANNEL__:ID` format");
  }
  // A refused argument never writes a script.
  EXPECT_TRUE(webview.scripts().empty());
}

TEST(ChannelTest, DataIdsWrapAfterTheLargest) {
  ChannelDataIpcQueue queue;
  // The counter starts at the largest 32-bit id: push hands it out, then wraps to 0, and both
  // bodies stay retrievable under their own ids.
  set_next_channel_data_id_for_testing(0xFFFFFFFF);
  EXPECT_EQ(queue.push(JsonReply{"1"}), 0xFFFFFFFFu);
  EXPECT_EQ(queue.push(JsonReply{"2"}), 0u);
  EXPECT_EQ(std::get<JsonReply>(*queue.take(0xFFFFFFFF)).text, "1");
  EXPECT_EQ(std::get<JsonReply>(*queue.take(0)).text, "2");
}

TEST(ChannelTest, MessageReplyOverTheLimitArrivesThroughTheFetchScript) {
  FakeWebview webview;
  auto permissions = testing::make_test_permissions();
  Bridge bridge(testing::kTestKey, permissions, nullptr);
  auto plugin = std::make_unique<testing::RecordingPlugin>();
  bridge.register_plugin(std::move(plugin));
  set_next_channel_data_id_for_testing(300);
  // The payload {"k":"..."} dumps to exactly 8192 bytes, so echoing it back goes over the inline
  // limit and arrives as a fetch script for id 300 and callback 3.
  nlohmann::json payload = {{"k", std::string(8192 - 8, 'x')}};
  nlohmann::json message = {{"cmd", "plugin:opener|echo"},
                            {"callback", 3},
                            {"error", 4},
                            {"payload", payload},
                            {"options", nlohmann::json::object()},
                            {"__SHELL_INVOKE_KEY__", testing::kTestKey}};
  bridge.handle_bridge_message(message.dump(), "shell://localhost/", webview);
  EXPECT_EQ(webview.scripts().back(), fetch_script(300, 3, "response"));

  // The page's fetch of that id, from the page's own origin, gets the text back once.
  std::vector<std::optional<SchemeReply>> replies;
  // Sends the same fetch twice: the first reply carries the stored text, and the second gets "data
  // not found" because take already removed the entry.
  for (int i = 0; i < 2; ++i) {
    SchemeRequest request{"POST", "ipc://localhost/plugin%3A__SHELL_CHANNEL__%7Cfetch", {}, {}};
    for (auto [name, value] : {std::pair{"Shell-Invoke-Key", testing::kTestKey},
                               {"Origin", "shell://localhost"},
                               {"Shell-Callback", "1"},
                               {"Shell-Error", "2"},
                               {"Shell-Channel-Id", "300"}})
      request.headers.add(name, value);
    bridge.handle_bridge_request(std::move(request), webview, [&](SchemeReply reply) {
      replies.emplace_back(std::move(reply));
    });
  }
  ASSERT_EQ(replies.size(), 2u);
  EXPECT_EQ(std::string(replies[0]->body.begin(), replies[0]->body.end()), payload.dump());
  EXPECT_EQ(std::string(replies[1]->body.begin(), replies[1]->body.end()), "\"data not found\"");
}

}  // namespace
}  // namespace shell
