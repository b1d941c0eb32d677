#include "webview/read_ahead_body.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include "base/task_pool.h"

namespace shell {

// Shared by the body and the worker that fills it, so that either may go first. The bytes
// ahead wait in a ring: the worker writes the free part of it outside the lock, the taker
// copies out the filled part under the lock, and the two counters that divide them change
// only under the lock.
struct ReadAheadState {
  using ReadDone = BodyStream::ReadDone;

  ReadAheadState(std::shared_ptr<BodyStream> body, std::size_t step_size, std::size_t ring_size)
      : source(std::move(body)),
        step(step_size),
        capacity(ring_size),
        ring(std::make_unique_for_overwrite<std::uint8_t[]>(ring_size)) {}

  // Used outside the lock, by the one worker that `filling` admits.
  std::shared_ptr<BodyStream> source;
  std::uint64_t read_from_source = 0;

  const std::size_t step;
  const std::size_t capacity;
  const std::unique_ptr<std::uint8_t[]> ring;

  std::mutex mutex;
  std::condition_variable changed;
  std::uint64_t written = 0;
  std::uint64_t taken = 0;
  std::optional<std::string> error;
  bool source_ended = false;
  bool filling = false;
  bool dropped = false;
  // A read that found nothing ready.
  std::span<std::uint8_t> waiting_out;
  ReadDone waiting_done;

  // Holds the lock.
  std::size_t free_room() const { return capacity - static_cast<std::size_t>(written - taken); }

  // What a read into `out` gets now; nothing while it has to wait. Holds the lock.
  std::optional<Result<std::size_t>> answer(std::span<std::uint8_t> out) {
    if (out.empty())
      return std::size_t{0};
    const std::size_t count = std::min(out.size(), static_cast<std::size_t>(written - taken));
    if (count > 0) {
      const std::size_t at = static_cast<std::size_t>(taken % capacity);
      const std::size_t first = std::min(count, capacity - at);
      std::memcpy(out.data(), ring.get() + at, first);
      std::memcpy(out.data() + first, ring.get(), count - first);
      taken += count;
      return count;
    }
    if (error)
      return Error{*error};
    if (source_ended)
      return std::size_t{0};
    return std::nullopt;
  }

  // Holds the lock.
  bool wants_filling() const { return !dropped && !source_ended && !error && free_room() > 0; }
};

namespace {

using State = std::shared_ptr<ReadAheadState>;

void fill(const State& state);

// A worker that stopped on a full ring starts again only once half of it is free, so that it
// runs in a few long stretches rather than waking for every piece taken. A taker that waits
// has emptied the ring, so it is never left waiting for a worker that will not come. Holds the
// lock.
void start_filling(const State& state) {
  if (state->filling || !state->wants_filling() || state->free_room() < state->capacity / 2)
    return;
  state->filling = true;
  spawn_task([state] { fill(state); });
}

void fill(const State& state) {
  for (;;) {
    std::span<std::uint8_t> room;
    {
      std::lock_guard lock(state->mutex);
      if (!state->wants_filling()) {
        state->filling = false;
        return;
      }
      const std::size_t at = static_cast<std::size_t>(state->written % state->capacity);
      room = {state->ring.get() + at,
              std::min({state->step, state->capacity - at, state->free_room()})};
    }
    // Whatever the source gives is handed over at once, so the taker never waits for more
    // than one piece of it.
    std::size_t length = 0;
    std::optional<std::string> failure;
    Result<std::size_t> read = state->source->read(room);
    if (!read)
      failure = read.error();
    else if (*read == 0)
      failure = "the body ended before its announced size";
    else
      length = std::min(*read, room.size());
    state->read_from_source += length;

    BodyStream::ReadDone done;
    std::optional<Result<std::size_t>> answer;
    {
      std::lock_guard lock(state->mutex);
      state->written += length;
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
    : m_size(source->size()),
      m_state(
          std::make_shared<ReadAheadState>(std::move(source), block_size, block_size * blocks)) {
  std::lock_guard lock(m_state->mutex);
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
