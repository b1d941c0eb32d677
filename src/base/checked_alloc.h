#pragma once
// A failed allocation ends the process through the fatal path, naming the size asked for.
// operator new does this for C++ code (allocation.cpp); C libraries that take allocation
// functions, such as the Brotli decoder, are given the pair below so that they do the same
// instead of reporting a failure the caller would mistake for bad input.

#include <cstddef>

namespace shell {

[[noreturn]] void allocation_failed(std::size_t size) noexcept;

// malloc and free in the form C libraries take them; `opaque` is unused.
void* checked_alloc(void* opaque, std::size_t size) noexcept;
void checked_free(void* opaque, void* block) noexcept;

}  // namespace shell
