#pragma once
// A body stream read ahead on the task pool: the thread that takes the bytes (WebKit's, the UI
// thread) only copies them, while a worker makes the next ones (decodes the file) meanwhile.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "webview/scheme.h"

namespace shell {

struct ReadAheadState;

class ReadAheadBody final : public BodyStream {
 public:
  // Starts reading `source` at once and keeps up to `blocks` × `block_size` bytes ahead of the
  // taker, in one buffer made here. The source is asked for at most `block_size` bytes at a
  // time, and whatever it gives is ready for the taker at once.
  ReadAheadBody(std::shared_ptr<BodyStream> source, std::size_t block_size, std::size_t blocks);
  // A worker still reading finishes its block, then lets the source go.
  ~ReadAheadBody() override;

  ReadAheadBody(const ReadAheadBody&) = delete;
  ReadAheadBody& operator=(const ReadAheadBody&) = delete;

  std::uint64_t size() const override { return m_size; }
  // Waits for the worker when no byte is ready.
  Result<std::size_t> read(std::span<std::uint8_t> out) override;
  // Answers at once when bytes are ready (or the body has ended or failed), otherwise from the
  // worker as soon as they are.
  void read_async(std::span<std::uint8_t> out, ReadDone done) override;

 private:
  std::uint64_t m_size;
  std::shared_ptr<ReadAheadState> m_state;
};

}  // namespace shell
