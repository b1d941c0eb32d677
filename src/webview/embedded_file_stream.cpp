#include "webview/embedded_file_stream.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstdint>

#include "base/checked_alloc.h"

namespace shell {
namespace {

// A decoder's window runs to megabytes. Taken from malloc, the first such block raises glibc's
// dynamic mmap threshold when it is freed, and later ones then come from heaps that keep them
// after the request; mapped directly, each goes back to the system when its decoder ends.
constexpr std::size_t kMappedFrom = std::size_t{1} << 20;
// Each block starts with its total size; the header keeps the block's alignment.
constexpr std::size_t kHeader = 64;
// The decoder hands out its bytes only when its window is full or when it has used up the
// stored bytes it was given. Given the stream a slice at a time, it hands them out every few
// tens of kilobytes, so the first ones are ready within a fraction of a millisecond instead
// of after a whole window.
constexpr std::size_t kInputSlice = 16 * 1024;

// A failed allocation ends the process, as every allocation of the shell does.
void* allocate_block(void*, std::size_t size) noexcept {
  if (size > SIZE_MAX - kHeader)
    allocation_failed(size);
  const std::size_t total = size + kHeader;
  void* base = nullptr;
  if (total >= kMappedFrom) {
    base = mmap(nullptr, total, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED)
      allocation_failed(size);
  } else {
    base = checked_alloc(nullptr, total);
  }
  *static_cast<std::size_t*>(base) = total;
  return static_cast<char*>(base) + kHeader;
}

void free_block(void*, void* address) noexcept {
  if (!address)
    return;
  char* base = static_cast<char*>(address) - kHeader;
  const std::size_t total = *reinterpret_cast<std::size_t*>(base);
  if (total >= kMappedFrom)
    munmap(base, total);
  else
    checked_free(nullptr, base);
}

}  // namespace

BrotliDecoderPtr make_brotli_decoder() {
  return BrotliDecoderPtr(BrotliDecoderCreateInstance(allocate_block, free_block, nullptr));
}

EmbeddedFileStream::EmbeddedFileStream(std::span<const std::uint8_t> stream, std::uint64_t size)
    : m_decoder(make_brotli_decoder()),
      m_next_in(stream.data()),
      m_available_in(stream.size()),
      m_size(size) {}

Result<std::size_t> EmbeddedFileStream::read(std::span<std::uint8_t> out) {
  if (m_failed)
    return fail();
  if (out.empty() || m_decoded == m_size)
    return std::size_t{0};
  const std::size_t wanted =
      static_cast<std::size_t>(std::min<std::uint64_t>(out.size(), m_size - m_decoded));
  std::size_t available_out = wanted;
  std::uint8_t* next_out = out.data();
  BrotliDecoderResult result;
  do {
    std::size_t slice = std::min(m_available_in, kInputSlice);
    const std::size_t given = slice;
    result = BrotliDecoderDecompressStream(m_decoder.get(), &slice, &m_next_in, &available_out,
                                           &next_out, nullptr);
    m_available_in -= given - slice;
  } while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT && available_out == wanted &&
           m_available_in > 0);
  const std::size_t decoded = wanted - available_out;
  m_decoded += decoded;
  switch (result) {
    case BROTLI_DECODER_RESULT_SUCCESS:
      // The stream ended: only right at the announced size, with nothing stored after it.
      if (m_decoded != m_size || m_available_in != 0)
        return fail();
      break;
    case BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT:
    case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
      // Every wanted byte came, or what one slice made; the rest of the stream is stored
      // unless it was cut short. At the announced size the stream has to end there.
      if (decoded == 0 ||
          (result == BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT && m_available_in == 0) ||
          (m_decoded == m_size && !ends_here()))
        return fail();
      break;
    default:
      // A broken stream.
      return fail();
  }
  if (m_decoded == m_size)
    m_decoder.reset();
  return decoded;
}

bool EmbeddedFileStream::ends_here() {
  std::uint8_t spare = 0;
  std::size_t available_out = 1;
  std::uint8_t* next_out = &spare;
  const BrotliDecoderResult result = BrotliDecoderDecompressStream(
      m_decoder.get(), &m_available_in, &m_next_in, &available_out, &next_out, nullptr);
  return result == BROTLI_DECODER_RESULT_SUCCESS && available_out == 1 && m_available_in == 0;
}

Error EmbeddedFileStream::fail() {
  m_failed = true;
  m_decoder.reset();
  return Error{"the embedded file's stream is damaged"};
}

}  // namespace shell
