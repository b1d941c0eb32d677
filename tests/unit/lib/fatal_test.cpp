/*
 * Death tests for fail_fast, which writes one line "thread '<name>' (<id>): <message>" and aborts;
 * '<unnamed>' stands in when no name was set. set_current_thread_name gives the report the full
 * name, while the kernel copy is cut to 15 characters, and KernelThreadName::Keep leaves the
 * kernel copy untouched. A failed allocation, even through the nothrow operator new, dies with its
 * byte count in the message.
 */
#include "lib/fatal.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <cstdint>
#include <new>
#include <string>
#include <thread>

namespace shell {
namespace {

TEST(fatal_test, reports_the_thread_and_the_message_then_aborts) {
  EXPECT_DEATH(fail_fast("something broke"),
               "^thread '<unnamed>' \\([0-9]+\\): something broke\n$");
  EXPECT_DEATH(
      {
        std::thread([] {
          set_current_thread_name("generated shell context creation");
          fail_fast("while building");
        }).join();
      },
      "^thread 'generated shell context creation' \\([0-9]+\\): while building\n$");
}

TEST(fatal_test, the_kernel_keeps_a_cut_name_unless_told_to_keep_its_own) {
  std::string kernel_name, kept_name;
  std::thread([&] {
    set_current_thread_name("generated shell context creation");
    char name[16] = {};
    pthread_getname_np(pthread_self(), name, sizeof name);
    kernel_name = name;
    set_current_thread_name("main", KernelThreadName::Keep);
    pthread_getname_np(pthread_self(), name, sizeof name);
    kept_name = name;
  }).join();
  // "generated shell" is the first 15 characters, the most a kernel thread name holds besides its
  // terminating zero.
  EXPECT_EQ(kernel_name, "generated shell");
  // Keep changed only the reported name, so the kernel still shows the earlier cut name rather
  // than "main".
  EXPECT_EQ(kept_name, "generated shell");
}

TEST(fatal_test, a_failed_allocation_names_its_size) {
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
  GTEST_SKIP() << "the sanitizer's allocator stops huge allocations itself";
#endif
  // On a 64-bit size_t, SIZE_MAX / 2 is 9223372036854775807 and SIZE_MAX / 4 is
  // 4611686018427387903; volatile keeps the size from being known at compile time.
  EXPECT_DEATH(
      {
        volatile std::size_t size = SIZE_MAX / 2;
        char* p = new char[size];
        p[0] = 1;
      },
      "memory allocation of 9223372036854775807 bytes failed");
  EXPECT_DEATH(
      {
        volatile std::size_t size = SIZE_MAX / 4;
        void* p = ::operator new(size, std::nothrow);
        static_cast<char*>(p)[0] = 1;
      },
      "memory allocation of 4611686018427387903 bytes failed");
}

}  // namespace
}  // namespace shell
