/*
 * Death tests for the fatal report. fail_fast, the terminate handler and failed allocations must
 * each leave exactly one stderr line, "thread 'name' (number): message", where name is the one set
 * by set_current_thread_name or "<unnamed>". Allocation failures are checked for plain, nothrow
 * and aligned new, and inside the Brotli decoder once the address space is capped and filled.
 * Tests that depend on the real allocator are skipped under the address or thread sanitizer.
 */
#include "base/fatal.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "base/checked_alloc.h"
#include "webview/page_request.h"

namespace shell {
namespace {

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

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

// The kernel keeps at most 15 bytes of a thread name, so the long name is cut to "generated
// shell". With Keep, the later name "main" does not reach the kernel, and the cut name stays.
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
  EXPECT_EQ(kernel_name, "generated shell");
  EXPECT_EQ(kept_name, "generated shell");
}

[[noreturn]] void throw_runtime_error(const char* what) {
  throw std::runtime_error(what);
}

// An exception that reaches a noexcept boundary goes to std::terminate.
void let_escape(const char* what) noexcept {
  throw_runtime_error(what);
}

struct ThrowsNoStdException {};

TEST(fatal_test, anything_that_reaches_terminate_ends_through_the_report_on_any_thread) {
  struct Case {
    const char* name;
    std::function<void()> fault;
    const char* report;
  } cases[] = {
      {"an exception on the main thread", [] { let_escape("broken invariant"); },
       "^thread '<unnamed>' \\([0-9]+\\): uncaught exception: broken invariant\n$"},
      {"an exception on a worker thread",
       [] {
         // The throw escapes on the worker thread and reaches std::terminate there, so the report
         // must name "worker".
         std::thread([] {
           set_current_thread_name("worker");
           throw_runtime_error("lost in a worker");
         }).join();
       },
       "^thread 'worker' \\([0-9]+\\): uncaught exception: lost in a worker\n$"},
      {"an exception that is not a std::exception",
       [] { std::thread([] { throw ThrowsNoStdException{}; }).join(); },
       "^thread '<unnamed>' \\([0-9]+\\): uncaught exception that is not a std::exception\n$"},
      {"terminate without an exception", [] { std::terminate(); },
       "^thread '<unnamed>' \\([0-9]+\\): std::terminate called without an exception\n$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The handler is installed inside the statement, so it is set in the process that dies for
    // each case.
    EXPECT_DEATH(
        {
          install_terminate_handler();
          c.fault();
        },
        c.report);
  }
}

// With a 64-bit size_t, SIZE_MAX / 2 is 9223372036854775807, the number the report must print. The
// volatile keeps the size from being a compile-time constant.
TEST(fatal_test, a_failed_allocation_names_its_size) {
  if (kSanitized)
    GTEST_SKIP() << "the sanitizer's allocator stops huge allocations itself";
  EXPECT_DEATH(
      {
        volatile std::size_t size = SIZE_MAX / 2;
        char* p = new char[size];
        p[0] = 1;
      },
      "memory allocation of 9223372036854775807 bytes failed");
  // Even the nothrow form must end the process with the report rather than return null. SIZE_MAX /
  // 4 is 4611686018427387903.
  EXPECT_DEATH(
      {
        volatile std::size_t size = SIZE_MAX / 4;
        void* p = ::operator new(size, std::nothrow);
        static_cast<char*>(p)[0] = 1;
      },
      "memory allocation of 4611686018427387903 bytes failed");
}

// Rounding such a size up to the alignment would wrap around to a small block.
TEST(fatal_test, an_aligned_allocation_near_the_largest_size_is_refused_before_rounding) {
  // SIZE_MAX - 8 is 18446744073709551607; rounding it up to 64 would pass zero. The report must
  // print the size as it was asked.
  EXPECT_DEATH(
      {
        volatile std::size_t size = SIZE_MAX - 8;
        void* p = ::operator new (size, std::align_val_t{64});
        static_cast<char*>(p)[size - 1] = 1;
      },
      "memory allocation of 18446744073709551607 bytes failed");
  EXPECT_DEATH(
      {
        volatile std::size_t size = SIZE_MAX;
        void* p = ::operator new[](size, std::align_val_t{4096}, std::nothrow);
        static_cast<char*>(p)[0] = 1;
      },
      "memory allocation of 18446744073709551615 bytes failed");
}

// Compresses at quality 5 with a 22-bit window into a buffer of the encoder's worst-case size,
// then trims the buffer to the bytes written.
std::vector<std::uint8_t> brotli(const std::string& text) {
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(text.size()));
  std::size_t size = out.size();
  BrotliEncoderCompress(5, 22, BROTLI_MODE_GENERIC, text.size(),
                        reinterpret_cast<const std::uint8_t*>(text.data()), &size, out.data());
  out.resize(size);
  return out;
}

// Kept where the compiler must assume it is used, so that the allocations below stay.
void* volatile g_last_block;

// Caps the address space just above what is in use, then takes what is left, so that the
// next allocation of any size fails.
void exhaust_memory() {
  long pages = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld", &pages) != 1)
      pages = 0;
    std::fclose(statm);
  }
  // The first statm field is the process size in pages. For example, 50000 pages of 4096 bytes
  // make 204800000 bytes, and the cap adds 16 MiB to that. If statm can't be read, the cap is 16
  // MiB alone.
  const rlim_t in_use = static_cast<rlim_t>(pages) * static_cast<rlim_t>(sysconf(_SC_PAGESIZE));
  rlimit limit{in_use + (rlim_t{16} << 20), in_use + (rlim_t{16} << 20)};
  setrlimit(RLIMIT_AS, &limit);
  // Halving from 1 MiB down to 8 bytes takes what space is left in ever smaller blocks, so even a
  // small request fails afterwards.
  for (std::size_t chunk = std::size_t{1} << 20; chunk >= 8; chunk /= 2) {
    void* block;
    while ((block = std::malloc(chunk)) != nullptr)
      g_last_block = block;
  }
}

TEST(fatal_test, a_failed_allocation_inside_the_brotli_decoder_is_fatal_not_a_missing_file) {
  if (kSanitized)
    GTEST_SKIP() << "the sanitizers reserve more address space than the cap leaves";
  const std::vector<std::uint8_t> stream = brotli(std::string(4096, 'x'));
  // The stream first decodes with memory to spare, so the death that follows is caused by the cap
  // and not by the stream.
  ASSERT_TRUE(decode_embedded_stream(stream, 4096, 1 << 20));
  // If the decoder returns in either way, the run ends with exit code 0. That doesn't count as
  // death, so the test fails.
  EXPECT_DEATH(
      {
        exhaust_memory();
        if (!decode_embedded_stream(stream, 4096, 1 << 20))
          std::fprintf(stderr, "the decoder failed quietly\n");
        std::exit(0);
      },
      "^thread '<unnamed>' \\([0-9]+\\): memory allocation of [0-9]+ bytes failed\n$");
}

}  // namespace
}  // namespace shell
