// Native cost of emitting one event to one listener, with and without 30,000 listeners on
// other events in the same hub. The bare case is the same hub holding only the one listener,
// so the ratio between the two is the cost the other listeners add.
//
// Run with --benchmark_enable_random_interleaving=true --benchmark_repetitions=N to
// alternate the cases in one run.

#include <benchmark/benchmark.h>

#include <string>

#include "bridge/plugins/event_hub.h"
#include "webview/webview.h"

namespace shell {
namespace {

class CountingWebview : public WebviewHandle {
 public:
  std::string window_label() const override { return "main"; }
  std::string label() const override { return "main"; }
  bool alive() const override { return true; }
  void eval(std::string script) override { m_bytes += script.size(); }
  std::size_t m_bytes = 0;
};

constexpr int kOtherListeners = 30000;

// Other listeners spread over `other_events` event names.
void emit_beside(benchmark::State& state, int other_listeners, int other_events) {
  CountingWebview webview;
  EventHub hub;
  for (int i = 0; i < other_listeners; ++i)
    hub.listen(webview, "other-" + std::to_string(i % other_events), {EventTarget::Kind::Any},
               static_cast<std::uint32_t>(i));
  hub.listen(webview, "ping", {EventTarget::Kind::Any}, 1);
  const nlohmann::json payload = {{"n", 1}};
  for (auto _ : state)
    hub.emit("ping", payload);
  benchmark::DoNotOptimize(webview.m_bytes);
}

void BM_EmitBare(benchmark::State& state) {
  emit_beside(state, 0, 1);
}
BENCHMARK(BM_EmitBare);

void BM_EmitBeside30000OnOneOtherEvent(benchmark::State& state) {
  emit_beside(state, kOtherListeners, 1);
}
BENCHMARK(BM_EmitBeside30000OnOneOtherEvent);

void BM_EmitBeside30000OnDistinctEvents(benchmark::State& state) {
  emit_beside(state, kOtherListeners, kOtherListeners);
}
BENCHMARK(BM_EmitBeside30000OnDistinctEvents);

}  // namespace
}  // namespace shell
