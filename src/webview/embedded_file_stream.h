#pragma once
// An embedded file decoded while it is read: the platform pulls its bytes into its own buffer
// as it sends them, so decoding overlaps the transfer and no whole decoded copy exists.

#include <brotli/decode.h>

#include <cstdint>
#include <memory>
#include <span>

#include "webview/scheme.h"

namespace shell {

struct BrotliDecoderDeleter {
  void operator()(BrotliDecoderState* decoder) const { BrotliDecoderDestroyInstance(decoder); }
};
using BrotliDecoderPtr = std::unique_ptr<BrotliDecoderState, BrotliDecoderDeleter>;

// A decoder of its own, whose large blocks go back to the system when it ends.
BrotliDecoderPtr make_brotli_decoder();

class EmbeddedFileStream final : public BodyStream {
 public:
  // A stored stream that should decode to exactly `size` bytes; nothing is decoded yet.
  EmbeddedFileStream(std::span<const std::uint8_t> stream, std::uint64_t size);

  std::uint64_t size() const override { return m_size; }
  // Never writes more than `out` holds nor past the announced size. A stream that fails to
  // decode, ends before the size or goes on after it fails the read where that shows. The
  // decoder's memory is given back at the end, at such a failure, or with the stream.
  Result<std::size_t> read(std::span<std::uint8_t> out) override;

 private:
  // With the announced size reached: whether the stream ends right there.
  bool ends_here();
  Error fail();

  BrotliDecoderPtr m_decoder;
  const std::uint8_t* m_next_in;
  std::size_t m_available_in;
  std::uint64_t m_size;
  std::uint64_t m_decoded = 0;
  bool m_failed = false;
};

}  // namespace shell
