#pragma once
// Counts the program's allocations, for benchmarks that report them per call: a figure that,
// unlike a time, does not drift with the machine's load.

#include <cstddef>

namespace shell::bench {

// Allocations made through operator new since the program started.
std::size_t allocation_count();

}  // namespace shell::bench
