#include "base/fatal.h"

#include <pthread.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

namespace shell {
namespace {

// The full name of each thread the shell names. Plain storage: the report path must not
// allocate, since it also serves failed allocations.
thread_local char t_thread_name[64] = {};

[[noreturn]] void on_terminate() noexcept {
  // A fixed buffer: the exception may be a failed allocation's, so nothing here allocates.
  char message[512];
  if (std::exception_ptr escaping = std::current_exception()) {
    try {
      std::rethrow_exception(escaping);
    } catch (const std::exception& error) {
      std::snprintf(message, sizeof message, "uncaught exception: %s", error.what());
    } catch (...) {
      std::snprintf(message, sizeof message, "uncaught exception that is not a std::exception");
    }
  } else {
    std::snprintf(message, sizeof message, "std::terminate called without an exception");
  }
  fail_fast(message);
}

}  // namespace

void install_terminate_handler() noexcept {
  std::set_terminate(on_terminate);
}

void set_current_thread_name(const char* full_name, KernelThreadName kernel) noexcept {
  std::strncpy(t_thread_name, full_name, sizeof t_thread_name - 1);
  if (kernel == KernelThreadName::Keep)
    return;
  char kernel_name[16] = {};
  std::strncpy(kernel_name, full_name, sizeof kernel_name - 1);
  pthread_setname_np(pthread_self(), kernel_name);
}

[[noreturn]] void fail_fast(std::string_view message) noexcept {
  const char* name = t_thread_name[0] != '\0' ? t_thread_name : "<unnamed>";
  const long tid = syscall(SYS_gettid);
  // One fprintf to an unbuffered stream: nothing here allocates or can recurse into us.
  std::fprintf(stderr, "thread '%s' (%ld): %.*s\n", name, tid, static_cast<int>(message.size()),
               message.data());
  std::abort();
}

}  // namespace shell
