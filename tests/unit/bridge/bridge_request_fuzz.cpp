// Feeds arbitrary methods, headers and bodies to the bridge. Input layout: lines
// "method", "path", then "name: value" headers up to an empty line; the rest is the body.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "bridge/bridge.h"
#include "bridge_fakes.h"
#include "lib/app_command.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace shell;
  static const auto permissions = testing::make_test_permissions();
  static Bridge* bridge = [] {
    auto* made = new Bridge(testing::kTestKey, permissions, handle_app_command);
    made->register_plugin(std::make_unique<testing::RecordingPlugin>());
    made->set_log_sink([](std::string_view) {});
    return made;
  }();
  testing::FakeWebview webview;

  std::string_view input(reinterpret_cast<const char*>(data), size);
  auto next_line = [&] {
    auto end = input.find('\n');
    std::string_view line = input.substr(0, end);
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
    return line;
  };
  SchemeRequest request;
  request.method = std::string(next_line());
  request.url = "ipc://localhost/" + std::string(next_line());
  while (!input.empty()) {
    std::string_view line = next_line();
    if (line.empty())
      break;
    auto colon = line.find(':');
    if (colon == std::string_view::npos)
      continue;
    std::string_view value = line.substr(colon + 1);
    if (!value.empty() && value.front() == ' ')
      value.remove_prefix(1);
    if (value == "KEY")
      value = testing::kTestKey;
    request.headers.add(std::string(line.substr(0, colon)), std::string(value));
  }
  request.body.assign(input.begin(), input.end());
  bridge->handle_bridge_request(std::move(request), webview, [](SchemeReply) {});
  // Commands that kept their responder must not outlive this run's web view.
  return 0;
}
