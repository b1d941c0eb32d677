#include "webview/read_ahead_body.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/task_pool.h"

namespace shell {

// Shared by the body and the worker that fills it, so that either may go first.
struct ReadAheadState {
  using ReadDone = BodyStream::ReadDone;

  explicit ReadAheadState(std::shared_ptr<BodyStream> body) : source(std::move(body)) {}

  // Used outside the lock, by the one worker that `filling` admits.
  std::shared_ptr<BodyStream> source;
  std::uint64_t read_from_source = 0;

  std::mutex mutex;
  std::condition_variable changed;
  std::vector<Bytes> empty_blocks;
  std::deque<Bytes> full_blocks;
  std::size_t taken_from_front = 0;
  std::optional<std::string> error;
  bool source_ended = false;
  bool filling = false;
  bool dropped = false;
  // A read that found nothing ready.
  std::span<std::uint8_t> waiting_out;
  ReadDone waiting_done;

  // What a read into `out` gets now; nothing while it has to wait. Holds the lock.
  std::optional<Result<std::size_t>> answer(std::span<std::uint8_t> out) {
    if (out.empty())
      return std::size_t{0};
    std::size_t count = 0;
    while (count < out.size() && !full_blocks.empty()) {
      Bytes& front = full_blocks.front();
      const std::size_t part = std::min(out.size() - count, front.size() - taken_from_front);
      std::memcpy(out.data() + count, front.data() + taken_from_front, part);
      count += part;
      taken_from_front += part;
      if (taken_from_front == front.size()) {
        empty_blocks.push_back(std::move(front));
        full_blocks.pop_front();
        taken_from_front = 0;
      }
    }
    if (count > 0)
      return count;
    if (error)
      return Error{*error};
    if (source_ended)
      return std::size_t{0};
    return std::nullopt;
  }

  // Holds the lock.
  bool wants_filling() const {
    return !dropped && !source_ended && !error && !empty_blocks.empty();
  }
};

namespace {

using State = std::shared_ptr<ReadAheadState>;

void fill(const State& state);

// Holds the lock.
void start_filling(const State& state) {
  if (state->filling || !state->wants_filling())
    return;
  state->filling = true;
  spawn_task([state] { fill(state); });
}

void fill(const State& state) {
  for (;;) {
    Bytes block;
    {
      std::lock_guard lock(state->mutex);
      if (!state->wants_filling()) {
        state->filling = false;
        return;
      }
      block = std::move(state->empty_blocks.back());
      state->empty_blocks.pop_back();
    }
    block.resize(block.capacity());
    std::size_t length = 0;
    std::optional<std::string> failure;
    while (length < block.size() && state->read_from_source < state->source->size()) {
      Result<std::size_t> read = state->source->read(std::span(block).subspan(length));
      if (!read) {
        failure = read.error();
        break;
      }
      if (*read == 0) {
        failure = "the body ended before its announced size";
        break;
      }
      length += *read;
      state->read_from_source += *read;
    }
    block.resize(length);

    BodyStream::ReadDone done;
    std::optional<Result<std::size_t>> answer;
    {
      std::lock_guard lock(state->mutex);
      if (length > 0)
        state->full_blocks.push_back(std::move(block));
      else
        state->empty_blocks.push_back(std::move(block));
      if (failure)
        state->error = std::move(failure);
      state->source_ended = state->read_from_source == state->source->size();
      if (state->waiting_done && (answer = state->answer(state->waiting_out)))
        done = std::exchange(state->waiting_done, nullptr);
      state->changed.notify_all();
    }
    if (done)
      done(std::move(*answer));
  }
}

}  // namespace

ReadAheadBody::ReadAheadBody(std::shared_ptr<BodyStream> source, std::size_t block_size,
                             std::size_t blocks)
    : m_size(source->size()), m_state(std::make_shared<ReadAheadState>(std::move(source))) {
  std::lock_guard lock(m_state->mutex);
  for (std::size_t i = 0; i < blocks; ++i) {
    m_state->empty_blocks.emplace_back();
    m_state->empty_blocks.back().reserve(block_size);
  }
  m_state->source_ended = m_size == 0;
  start_filling(m_state);
}

ReadAheadBody::~ReadAheadBody() {
  std::lock_guard lock(m_state->mutex);
  m_state->dropped = true;
  m_state->waiting_done = nullptr;
}

Result<std::size_t> ReadAheadBody::read(std::span<std::uint8_t> out) {
  std::unique_lock lock(m_state->mutex);
  std::optional<Result<std::size_t>> answer;
  m_state->changed.wait(lock, [&] { return (answer = m_state->answer(out)).has_value(); });
  start_filling(m_state);
  return std::move(*answer);
}

void ReadAheadBody::read_async(std::span<std::uint8_t> out, ReadDone done) {
  std::optional<Result<std::size_t>> answer;
  {
    std::lock_guard lock(m_state->mutex);
    answer = m_state->answer(out);
    if (!answer) {
      m_state->waiting_out = out;
      m_state->waiting_done = std::move(done);
    }
    start_filling(m_state);
  }
  if (answer)
    done(std::move(*answer));
}

}  // namespace shell
