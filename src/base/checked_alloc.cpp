/*
 * Provides the allocation pair whose failure ends the process, and the shared report naming the
 * requested size.
 */
#include "base/checked_alloc.h"

#include <cstdio>
#include <cstdlib>

#include "base/fatal.h"

namespace shell {

void allocation_failed(std::size_t size) noexcept {
  char message[64];
  std::snprintf(message, sizeof message, "memory allocation of %zu bytes failed", size);
  fail_fast(message);
}

void* checked_alloc(void*, std::size_t size) noexcept {
  // malloc(0) may return null, which would read as failure, so one byte is asked for instead.
  void* block = std::malloc(size == 0 ? 1 : size);
  if (!block)
    allocation_failed(size);
  return block;
}

void checked_free(void*, void* block) noexcept {
  std::free(block);
}

}  // namespace shell
