// Cost of the bridge's permission check: one lookup_grants call under the set's lock, for a
// granted key (a reference to the grant record comes out) and for a refused one.
#include <benchmark/benchmark.h>

#include "context/permissions/permission_data.h"

namespace {

using shell::permissions::PageOrigin;

const shell::permissions::ResolvedPermissionSet& shipped_set() {
  static const auto data = shell::permissions::make_permission_data();
  return data->resolved;
}

void BM_LookupGranted(benchmark::State& state) {
  const auto& set = shipped_set();
  const auto origin = PageOrigin::local();
  for (auto _ : state)
    benchmark::DoNotOptimize(set.lookup_grants("plugin:opener|open_url", "main", "main", origin));
}
BENCHMARK(BM_LookupGranted);

void BM_LookupRefused(benchmark::State& state) {
  const auto& set = shipped_set();
  const auto origin = PageOrigin::local();
  for (auto _ : state)
    benchmark::DoNotOptimize(set.lookup_grants("plugin:opener|open_path", "main", "main", origin));
}
BENCHMARK(BM_LookupRefused);

void BM_LookupWrongWindow(benchmark::State& state) {
  const auto& set = shipped_set();
  const auto origin = PageOrigin::local();
  for (auto _ : state)
    benchmark::DoNotOptimize(
        set.lookup_grants("plugin:window|inner_size", "other", "other", origin));
}
BENCHMARK(BM_LookupWrongWindow);

void BM_MakePermissionData(benchmark::State& state) {
  for (auto _ : state)
    benchmark::DoNotOptimize(shell::permissions::make_permission_data());
}
BENCHMARK(BM_MakePermissionData);

}  // namespace
