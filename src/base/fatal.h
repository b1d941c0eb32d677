#pragma once
// The one fatal path of the process: a report of one line on standard error naming the
// thread, then an immediate end by abort(). No exit handlers run and nothing is flushed.

#include <string_view>

namespace shell {

[[noreturn]] void fail_fast(std::string_view message) noexcept;

// Makes std::terminate, on every thread, end through fail_fast with what the escaping
// exception said. Called first thing in main; the handler is process-wide.
void install_terminate_handler() noexcept;

enum class KernelThreadName { Set, Keep };

// Names the calling thread. Reports use the full name; the kernel keeps at most 15 bytes,
// so it gets a shortened form for tools such as ps and gdb. The main thread keeps its kernel
// name, which is the name ps and top show for the whole process.
void set_current_thread_name(const char* full_name,
                             KernelThreadName kernel = KernelThreadName::Set) noexcept;

}  // namespace shell
