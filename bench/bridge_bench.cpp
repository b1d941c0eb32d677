// Native cost of one bridge call: a request in, the reply bytes out.

#include <benchmark/benchmark.h>

#include "bridge/bridge.h"
#include "lib/app_command.h"
#include "webview/webview.h"

namespace shell {
namespace {

class NullWebview : public WebviewHandle {
 public:
  std::string window_label() const override { return "main"; }
  std::string label() const override { return "main"; }
  bool alive() const override { return true; }
  void eval(std::string) override {}
};

constexpr char kKey[] = "abcdefghij0123456789";

SchemeRequest make_request(std::string command, std::string origin, std::string body) {
  SchemeRequest request{"POST", "ipc://localhost/" + command, {}, Bytes(body.begin(), body.end())};
  request.headers.add("Content-Type", "application/json");
  request.headers.add("Shell-Invoke-Key", kKey);
  request.headers.add("Origin", std::move(origin));
  request.headers.add("Shell-Callback", "123456");
  request.headers.add("Shell-Error", "123457");
  request.headers.add("Accept", "*/*");
  return request;
}

void run_calls(benchmark::State& state, const SchemeRequest& prototype) {
  permissions::ResolvedPermissionSet permissions({}, {}, {}, {}, false);
  Bridge bridge(kKey, permissions, handle_app_command);
  NullWebview webview;
  std::size_t reply_bytes = 0;
  for (auto _ : state) {
    SchemeRequest request = prototype;
    bridge.handle_bridge_request(std::move(request), webview,
                                 [&](SchemeReply reply) { reply_bytes = reply.body.size(); });
    benchmark::DoNotOptimize(reply_bytes);
  }
  state.counters["reply_bytes"] = static_cast<double>(reply_bytes);
}

void BM_BridgeGreet(benchmark::State& state) {
  run_calls(state, make_request("greet", "shell://localhost", R"({"name":"World"})"));
}
BENCHMARK(BM_BridgeGreet);

// Refused by the permission check after every header check has passed.
void BM_BridgeRefusedByAcl(benchmark::State& state) {
  run_calls(state, make_request("plugin%3Aopener%7Copen_path", "shell://localhost",
                                R"({"path":"/etc/passwd"})"));
}
BENCHMARK(BM_BridgeRefusedByAcl);

// Refused before dispatch: a malformed callback header.
void BM_BridgeRefusedHeader(benchmark::State& state) {
  SchemeRequest request = make_request("greet", "shell://localhost", "{}");
  Headers headers;
  for (const auto& [name, value] : request.headers.entries())
    headers.add(name, name == "Shell-Callback" ? "-1" : value);
  request.headers = headers;
  run_calls(state, request);
}
BENCHMARK(BM_BridgeRefusedHeader);

}  // namespace
}  // namespace shell
