// Feeds arbitrary methods, headers and bodies to the bridge and holds every answer against
// the bridge's reply table. Input layout: lines "method", "path", then "name: value" headers
// up to an empty line; the rest is the body. A header value "KEY" stands for the invoke key.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "bridge_fakes.h"
#include "fuzz/bridge_fuzzing.h"

namespace {

shell::SchemeRequest read_request(std::string_view input) {
  auto next_line = [&] {
    auto end = input.find('\n');
    std::string_view line = input.substr(0, end);
    input = end == std::string_view::npos ? std::string_view() : input.substr(end + 1);
    return line;
  };
  shell::SchemeRequest request;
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
      value = shell::testing::kTestKey;
    request.headers.add(std::string(line.substr(0, colon)), std::string(value));
  }
  request.body.assign(input.begin(), input.end());
  return request;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace shell;
  testing::RecordingBridge recording;
  fuzzing::BridgeProbe probe(recording.bridge);
  SchemeRequest request = read_request({reinterpret_cast<const char*>(data), size});
  std::string method = request.method;
  probe.request(std::move(request));
  // Calls whose responder the plugin kept are answered now, as the plugin would later.
  recording.answer_kept();
  fuzzing::require(fuzzing::check_request_answers(method, probe.take_request_answers()));
  return 0;
}
