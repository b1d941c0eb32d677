#include "lib/startup.h"

#include <malloc.h>
#include <pthread.h>

#include <cstring>
#include <optional>
#include <string>

#include "base/fatal.h"
#include "bridge/invoke_key.h"
#include "context/context.h"
#include "gtk/user_folders.h"
#include "lib/app_description.h"
#include "lib/shell_app.h"
#include "opener/system_opener.h"

namespace shell {
namespace {

constexpr std::size_t kContextThreadStack = 8 * 1024 * 1024;
constexpr const char* kContextThreadName = "generated shell context creation";

// Written once by the context thread before it ends, read once by the main thread after
// the join; the join orders the two.
struct ContextSlot {
  AssetTable assets;
  std::optional<Context> context;
};

void* build_context(void* data) noexcept {
  set_current_thread_name(kContextThreadName);
  auto* slot = static_cast<ContextSlot*>(data);
  slot->context.emplace(generate_context(std::move(slot->assets)));
  return nullptr;
}

Context generate_context_on_large_stack(AssetTable assets) {
  ContextSlot slot{std::move(assets), std::nullopt};
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, kContextThreadStack);
  pthread_t thread;
  int error = pthread_create(&thread, &attributes, build_context, &slot);
  pthread_attr_destroy(&attributes);
  if (error != 0)
    fail_fast(std::string("unable to create thread with 8MiB stack: ") + std::strerror(error));
  pthread_join(thread, nullptr);
  return std::move(*slot.context);
}

// Large buffers of calls are made on one thread and freed on another (a body read on the UI
// thread and parsed on a worker, a reply written on a worker and sent from the UI thread).
// glibc's default raises its mmap threshold each time such a buffer is freed, after which
// buffers of that size come from, and are kept in, the arena of whichever thread made them.
// A fixed threshold keeps every large buffer in a mapping of its own, returned when freed.
void keep_large_buffers_out_of_arenas() {
  constexpr int kMmapThreshold = 1024 * 1024;
  mallopt(M_MMAP_THRESHOLD, kMmapThreshold);
}

}  // namespace

void run() {
  keep_large_buffers_out_of_arenas();
  AppDescription description = describe_application(make_invoke_key(), opener::make_system_opener(),
                                                    gtk::current_user_folders());

  Context context = generate_context_on_large_stack(embedded_asset_table());

  ShellApp app(std::move(description), std::move(context), platform_executor());
  Result<void> result = run_application(app.context(), app);
  if (!result)
    fail_fast("error while running shell application: " + result.error());
}

}  // namespace shell
