// Native cost of one bridge call: a request in, the reply bytes out, beside a bare handler that
// answers the same request with a constant reply; and large calls beside a bare echo of the
// same bytes, with the share of the work that stays on the UI thread.
//
// Run without arguments it repeats every benchmark 12 times in random interleaved order, so
// that a noisy machine weighs on the bridge and its bare counterpart alike; the medians and
// their ratio are what to compare.

#include <benchmark/benchmark.h>

#include <chrono>
#include <utility>
#include <vector>

#include "allocation_counter.h"
#include "bridge/bridge.h"
#include "bridge/page_json.h"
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
constexpr std::size_t kLarge = 8 * 1024 * 1024;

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

// Counts where the bridge's steps run: the caller stands for the UI thread, and work handed
// to a worker runs inline but is counted apart, so that the UI thread's share can be told.
class AccountingExecutor final : public Executor {
 public:
  using Clock = std::chrono::steady_clock;

  void start() {
    m_on_ui = true;
    m_since = Clock::now();
  }
  void stop() { switch_to(true); }
  double ui_seconds() const { return m_ui.count(); }

  void run_on_worker(std::function<void()> work) override { run_as(false, std::move(work)); }
  void run_on_ui(std::function<void()> work) override { run_as(true, std::move(work)); }

 private:
  // The work and what it holds are released inside, as they are by the thread that ran it.
  void run_as(bool on_ui, std::function<void()> work) {
    bool previous = m_on_ui;
    switch_to(on_ui);
    std::exchange(work, nullptr)();
    switch_to(previous);
  }
  void switch_to(bool on_ui) {
    auto now = Clock::now();
    if (m_on_ui)
      m_ui += now - m_since;
    m_since = now;
    m_on_ui = on_ui;
  }

  bool m_on_ui = true;
  Clock::time_point m_since;
  std::chrono::duration<double> m_ui{0};
};

enum class Accounting { Off, UiShare };

void run_calls(benchmark::State& state, const SchemeRequest& prototype,
               Accounting accounting = Accounting::Off) {
  permissions::ResolvedPermissionSet permissions({}, {}, {}, {}, false);
  AccountingExecutor accountant;
  Executor& executor = accounting == Accounting::Off ? inline_executor() : accountant;
  Bridge bridge(kKey, permissions, handle_app_command, executor);
  bridge.set_app_command_thread(kAppCommandThread);
  NullWebview webview;
  std::size_t reply_bytes = 0;
  const bool account = accounting == Accounting::UiShare;
  const std::size_t allocations = bench::allocation_count();
  for (auto _ : state) {
    SchemeRequest request = prototype;
    if (account)
      accountant.start();
    bridge.handle_bridge_request(std::move(request), webview,
                                 [&](SchemeReply reply) { reply_bytes = reply.body.size(); });
    if (account)
      accountant.stop();
    benchmark::DoNotOptimize(reply_bytes);
  }
  state.counters["reply_bytes"] = static_cast<double>(reply_bytes);
  state.counters["allocs_per_call"] = static_cast<double>(bench::allocation_count() - allocations) /
                                      static_cast<double>(state.iterations());
  if (account)
    state.counters["ui_ms_per_call"] =
        benchmark::Counter(accountant.ui_seconds() * 1e3 / static_cast<double>(state.iterations()));
}

// The floor under every call: the same request copied in and a constant reply of the same
// shape handed out, with no checks, parsing or dispatch.
void run_bare(benchmark::State& state, const SchemeRequest& prototype, bool echo) {
  std::size_t reply_bytes = 0;
  const std::size_t allocations = bench::allocation_count();
  for (auto _ : state) {
    SchemeRequest request = prototype;
    SchemeReply reply;
    reply.headers.add("access-control-allow-origin", "*");
    reply.headers.add("access-control-expose-headers", "Shell-Response");
    reply.headers.add("content-type", "application/json");
    reply.headers.add("shell-response", "ok");
    if (echo)
      reply.body = std::move(request.body);
    else
      reply.body.assign({'"', 'H', 'i', '"'});
    SchemeReplySink answer = [&](SchemeReply out) { reply_bytes = out.body.size(); };
    answer(std::move(reply));
    benchmark::DoNotOptimize(reply_bytes);
  }
  state.counters["reply_bytes"] = static_cast<double>(reply_bytes);
  state.counters["allocs_per_call"] = static_cast<double>(bench::allocation_count() - allocations) /
                                      static_cast<double>(state.iterations());
}

const SchemeRequest& greet_request() {
  static const SchemeRequest request =
      make_request("greet", "shell://localhost", R"({"name":"World"})");
  return request;
}

const SchemeRequest& large_greet_request() {
  static const SchemeRequest request = [] {
    std::string name(kLarge, 'x');
    for (std::size_t i = 0; i < name.size(); i += 61)
      name[i] = 'y';
    return make_request("greet", "shell://localhost", R"({"name":")" + name + R"("})");
  }();
  return request;
}

void BM_BareReply(benchmark::State& state) {
  run_bare(state, greet_request(), false);
}
BENCHMARK(BM_BareReply);

void BM_BridgeGreet(benchmark::State& state) {
  run_calls(state, greet_request());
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

// An 8 MiB call: the bridge's whole native work beside a bare echo of the same bytes.
void BM_BareEcho8MiB(benchmark::State& state) {
  run_bare(state, large_greet_request(), true);
}
BENCHMARK(BM_BareEcho8MiB)->Unit(benchmark::kMillisecond);

void BM_BridgeGreet8MiB(benchmark::State& state) {
  run_calls(state, large_greet_request(), Accounting::UiShare);
}
BENCHMARK(BM_BridgeGreet8MiB)->Unit(benchmark::kMillisecond);

// The JSON steps of such a call alone, beside nlohmann's own parse and dump.
std::string_view large_body() {
  const Bytes& body = large_greet_request().body;
  return {reinterpret_cast<const char*>(body.data()), body.size()};
}

void BM_ParseReference8MiB(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(nlohmann::json::parse(large_body()));
}
BENCHMARK(BM_ParseReference8MiB)->Unit(benchmark::kMillisecond);

void BM_ParsePageJson8MiB(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(parse_page_json(large_body()));
}
BENCHMARK(BM_ParsePageJson8MiB)->Unit(benchmark::kMillisecond);

void BM_DumpReference8MiB(benchmark::State& state) {
  const nlohmann::json value = nlohmann::json::parse(large_body());
  for (auto _ : state)
    benchmark::DoNotOptimize(value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
}
BENCHMARK(BM_DumpReference8MiB)->Unit(benchmark::kMillisecond);

void BM_JsonText8MiB(benchmark::State& state) {
  const nlohmann::json value = nlohmann::json::parse(large_body());
  for (auto _ : state)
    benchmark::DoNotOptimize(json_text(value));
}
BENCHMARK(BM_JsonText8MiB)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace shell

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  std::string repetitions = "--benchmark_repetitions=12";
  std::string interleaving = "--benchmark_enable_random_interleaving=true";
  std::string aggregates = "--benchmark_report_aggregates_only=true";
  if (argc == 1)
    args.insert(args.end(), {repetitions.data(), interleaving.data(), aggregates.data()});
  int count = static_cast<int>(args.size());
  benchmark::Initialize(&count, args.data());
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
