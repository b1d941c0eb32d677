// Feeds arbitrary posted-message texts to the bridge.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bridge/bridge.h"
#include "bridge_fakes.h"
#include "lib/app_command.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace shell;
  static const auto permissions = testing::make_test_permissions();
  // One bridge, made on the first input and never deleted, serves every later input. Whatever
  // state it keeps therefore carries from one input to the next. Its log lines are dropped.
  static Bridge* bridge = [] {
    auto* made = new Bridge(testing::kTestKey, permissions, handle_app_command);
    made->set_log_sink([](std::string_view) {});
    return made;
  }();
  testing::FakeWebview webview;
  bridge->handle_bridge_message(std::string(reinterpret_cast<const char*>(data), size),
                                "shell://localhost/", webview);
  return 0;
}
