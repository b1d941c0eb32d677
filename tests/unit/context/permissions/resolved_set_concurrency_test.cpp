#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "context/permissions/permission_data.h"
#include "unit/context/permissions/scope_entries.h"

namespace shell::permissions {
namespace {

using testing::RawEntry;
using testing::UrlEntry;

// The bridge checks commands while plugin commands on worker threads fetch their scopes; the
// first scope calls race to fill the cache. Run under ThreadSanitizer this shows any access
// that escapes the set's lock.
TEST(ResolvedSetConcurrency, LookupsAndScopeFetchesFromManyThreadsAgree) {
  std::shared_ptr<PermissionData> data = make_permission_data();
  const ResolvedPermissionSet& set = data->resolved;
  UrlEntry::failures_left = 0;

  constexpr int kThreads = 12;
  constexpr int kRounds = 400;
  std::atomic<int> wrong{0};
  std::atomic<const void*> shared_allow{nullptr};
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < kRounds; ++round) {
        if (!set.lookup_grants("plugin:window|inner_size", "main", "main", PageOrigin::local()))
          ++wrong;
        if (set.lookup_grants("plugin:opener|open_path", "main", "main", PageOrigin::local()))
          ++wrong;
        if (set.lookup_grants("plugin:event|emit", "other", "main", PageOrigin::local()))
          ++wrong;
        if (t % 2 == 0) {
          auto scopes = set.scopes_for_plugin<UrlEntry>("opener");
          if (!scopes || scopes->allow->size() != 4 || scopes->allow->at(2).url != "http://*") {
            ++wrong;
            continue;
          }
          const void* expected = nullptr;
          if (!shared_allow.compare_exchange_strong(expected, scopes->allow.get()) &&
              expected != scopes->allow.get())
            ++wrong;  // every caller must get the one cached list
        } else {
          auto scopes = set.scopes_for_plugin<RawEntry>(round % 3 ? "opener" : "window");
          if (!scopes)
            ++wrong;
        }
      }
    });
  }
  for (auto& thread : threads)
    thread.join();
  EXPECT_EQ(wrong, 0);
}

}  // namespace
}  // namespace shell::permissions
