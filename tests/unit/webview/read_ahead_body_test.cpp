/*
 * Tests ReadAheadBody, which wraps a BodyStream source and reads ahead from it on a worker. It
 * answers both blocking read and callback read_async. FakeSource yields a reproducible text in
 * capped pieces and can fail or end early at a chosen offset. StallingSource blocks its second
 * read until released. The tests check byte order, passing on of failures, release of the source
 * when the body is dropped, answers from a partial block, and separation between bodies read on
 * many threads.
 */
#include "webview/read_ahead_body.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "unit/webview/body_reading.h"

namespace shell {
namespace {

using namespace std::chrono_literals;

// A source that gives a known text a little at a time, like a decoder between windows, and can
// fail or stop early at a chosen point.
class FakeSource final : public BodyStream {
 public:
  // size is the announced length, and piece caps each read. fail_at makes every read from that
  // offset on an error. end_at stops giving bytes before size without reporting one. delay slows
  // every read.
  struct Options {
    std::size_t size = 200000;
    std::size_t piece = 999;
    std::optional<std::size_t> fail_at;
    std::optional<std::size_t> end_at;
    std::chrono::microseconds delay{0};
  };
  explicit FakeSource(Options options) : m_options(options) {}

  // A position-dependent letter: at(0) is 'a' and at(1) is 'h'. The i / 251 term shifts the cycle,
  // so a dropped, repeated or reordered block changes the text.
  static char at(std::size_t i) { return static_cast<char>('a' + (i * 7 + i / 251) % 26); }
  static std::string text(std::size_t size) {
    std::string out(size, '\0');
    for (std::size_t i = 0; i < size; ++i)
      out[i] = at(i);
    return out;
  }

  std::uint64_t size() const override { return m_options.size; }
  Result<std::size_t> read(std::span<std::uint8_t> out) override {
    if (m_options.delay.count())
      std::this_thread::sleep_for(m_options.delay);
    // This checks bytes already given. The read that reaches fail_at returns the bytes up to it,
    // and only the next read returns the error.
    if (m_options.fail_at && m_given >= *m_options.fail_at)
      return Error{"broken at " + std::to_string(*m_options.fail_at)};
    std::size_t limit = m_options.end_at.value_or(m_options.size);
    if (m_options.fail_at)
      limit = std::min(limit, *m_options.fail_at);
    // limit - m_given is zero once the limit is reached, so the source then reports its end with a
    // count of 0.
    const std::size_t count = std::min({out.size(), m_options.piece, limit - m_given});
    for (std::size_t i = 0; i < count; ++i)
      out[i] = static_cast<std::uint8_t>(at(m_given + i));
    m_given += count;
    return count;
  }

 private:
  Options m_options;
  std::size_t m_given = 0;
};

// Reads through read_async, waiting for each answer wherever it comes from.
DrainedBody drain_async(BodyStream& body, std::size_t piece) {
  // A fresh promise for each read turns the callback into a wait. The callback may run inside
  // read_async on this thread, or later on another. An error ends the drain, keeping the bytes so
  // far, and a count of 0 ends it normally.
  DrainedBody drained;
  std::string buffer(piece, '\0');
  for (;;) {
    std::promise<Result<std::size_t>> answered;
    body.read_async({reinterpret_cast<std::uint8_t*>(buffer.data()), buffer.size()},
                    [&](Result<std::size_t> read) { answered.set_value(std::move(read)); });
    Result<std::size_t> read = answered.get_future().get();
    if (!read) {
      drained.error = read.error();
      return drained;
    }
    if (*read == 0)
      return drained;
    drained.bytes.append(buffer, 0, *read);
  }
}

TEST(ReadAheadBodyTest, GivesTheSourcesBytesInOrderToEitherKindOfRead) {
  for (std::size_t piece : {std::size_t{1}, std::size_t{8192}, std::size_t{50001}}) {
    // Pieces of 1, 8192 and 50001 bytes are smaller than, a multiple of, and larger than 4096, so
    // reads both split and span the body's blocks.
    ReadAheadBody async_body(std::make_shared<FakeSource>(FakeSource::Options{}), 4096, 3);
    const DrainedBody by_async = drain_async(async_body, piece);
    EXPECT_FALSE(by_async.error);
    EXPECT_EQ(by_async.bytes, FakeSource::text(200000)) << piece;

    ReadAheadBody sync_body(std::make_shared<FakeSource>(FakeSource::Options{}), 4096, 3);
    const DrainedBody by_read = drain(sync_body, piece);
    EXPECT_FALSE(by_read.error);
    EXPECT_EQ(by_read.bytes, FakeSource::text(200000)) << piece;
  }
  ReadAheadBody empty(std::make_shared<FakeSource>(FakeSource::Options{.size = 0}), 4096, 3);
  EXPECT_EQ(drain_async(empty, 100).bytes, "");
}

TEST(ReadAheadBodyTest, PassesOnTheBytesBeforeAFailureAndThenTheFailure) {
  ReadAheadBody broken(std::make_shared<FakeSource>(FakeSource::Options{.fail_at = 123457}), 4096,
                       3);
  const DrainedBody body = drain_async(broken, 10000);
  // Exactly the bytes before the failure arrive, followed by the source's own error text.
  EXPECT_EQ(body.bytes, FakeSource::text(123457));
  EXPECT_EQ(body.error, "broken at 123457");

  // A source that runs dry before its size has failed too: the length was announced.
  ReadAheadBody short_one(std::make_shared<FakeSource>(FakeSource::Options{.end_at = 5000}), 4096,
                          3);
  // The source stops at 5000 of its announced 200000 bytes. ReadAheadBody must turn this early end
  // into an error.
  const DrainedBody cut = drain(short_one, 1000);
  EXPECT_EQ(cut.bytes, FakeSource::text(5000));
  EXPECT_EQ(cut.error, "the body ended before its announced size");
}

TEST(ReadAheadBodyTest, AReaderThatStopsEarlyReleasesTheSource) {
  // Ten million bytes with a 200-microsecond delay on each read keep the worker busy long after
  // the single 100-byte read.
  auto source = std::make_shared<FakeSource>(FakeSource::Options{.size = 10000000, .delay = 200us});
  // Only a weak reference stays here, so its expiry proves the body and its worker dropped every
  // strong reference.
  std::weak_ptr<BodyStream> watched = source;
  {
    ReadAheadBody body(std::move(source), 4096, 3);
    std::uint8_t piece[100];
    ASSERT_TRUE(body.read(piece));
  }
  // The worker may be in the middle of a block; it lets the source go once that is done.
  for (int i = 0; i < 500 && !watched.expired(); ++i)
    std::this_thread::sleep_for(10ms);
  // After at most 500 waits of 10 ms, about 5 seconds, the source must be gone.
  EXPECT_TRUE(watched.expired());
}

// Gives one piece, then holds the next read until it is let go.
class StallingSource final : public BodyStream {
 public:
  std::uint64_t size() const override { return 2000; }
  // The first read gives 1000 bytes. The second signals that it has stalled and blocks until
  // released, so while stalled the body holds exactly one piece.
  Result<std::size_t> read(std::span<std::uint8_t> out) override {
    if (m_given > 0) {
      m_stalled.set_value();
      m_released.wait();
    }
    const std::size_t count = std::min<std::size_t>(out.size(), 1000);
    for (std::size_t i = 0; i < count; ++i)
      out[i] = static_cast<std::uint8_t>(FakeSource::at(m_given + i));
    m_given += count;
    return count;
  }
  void wait_until_stalled() { m_stalled_seen.wait(); }
  void release() { m_release.set_value(); }

 private:
  std::promise<void> m_stalled;
  // The futures are taken at construction, so the waiting and the setting may happen on different
  // threads in either order.
  std::shared_future<void> m_stalled_seen = m_stalled.get_future().share();
  std::promise<void> m_release;
  std::shared_future<void> m_released = m_release.get_future().share();
  std::size_t m_given = 0;
};

TEST(ReadAheadBodyTest, HandsOverWhatTheSourceGaveWithoutWaitingForAFullBlock) {
  auto source = std::make_shared<StallingSource>();
  ReadAheadBody body(source, 65536, 4);
  // The source is stuck after its first piece; that piece is ready all the same, so the read
  // is answered at once.
  source->wait_until_stalled();
  std::string first(4096, '\0');
  std::optional<Result<std::size_t>> answered;
  body.read_async({reinterpret_cast<std::uint8_t*>(first.data()), first.size()},
                  [&](Result<std::size_t> read) { answered = std::move(read); });
  // Recorded before release, so a late answer that arrives only after the source resumes cannot
  // pass the check.
  const bool answered_at_once = answered.has_value();
  source->release();
  ASSERT_TRUE(answered_at_once);
  ASSERT_TRUE(*answered);
  EXPECT_EQ(first.substr(0, **answered), FakeSource::text(1000));
  const DrainedBody rest = drain(body, 4096);
  EXPECT_FALSE(rest.error);
  // Joined to the first piece, the rest must give exactly 2000 bytes, with nothing lost or
  // repeated across the stall.
  EXPECT_EQ(first.substr(0, **answered) + rest.bytes, FakeSource::text(2000));
}

TEST(ReadAheadBodyTest, ManyBodiesReadAtOnceStayApart) {
  std::vector<std::string> results(8);
  std::vector<std::thread> readers;
  for (std::size_t i = 0; i < results.size(); ++i)
    readers.emplace_back([&, i] {
      // Each thread reads a body of a different size. Odd threads read by blocking read and even
      // threads by read_async, so crossed data would show up as a wrong length or text.
      ReadAheadBody body(
          std::make_shared<FakeSource>(FakeSource::Options{.size = 50000 + i * 1000}), 1024, 2);
      results[i] = (i % 2 ? drain(body, 333) : drain_async(body, 777)).bytes;
    });
  for (auto& reader : readers)
    reader.join();
  for (std::size_t i = 0; i < results.size(); ++i)
    EXPECT_EQ(results[i], FakeSource::text(50000 + i * 1000)) << i;
}

}  // namespace
}  // namespace shell
