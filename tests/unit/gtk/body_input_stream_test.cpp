/*
 * Checks the GInputStream that body_input_stream_new makes around a BodyStream. Blocking reads,
 * GIO asynchronous reads driven on a private main loop, and reads through a ReadAheadBody must all
 * return the body byte for byte. A body that fails partway must give the bytes read before the
 * failure, then its own message as G_IO_ERROR_INVALID_DATA. The stream must drop its body when
 * closed or when its last reference goes, and take_reply_body must turn a reply's bytes or body
 * stream into a stream with its length.
 */
#include "gtk/body_input_stream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "gtk/glib_ptr.h"
#include "webview/read_ahead_body.h"

namespace shell::gtk {
namespace {

// A body of known text that fails once `fail_at` bytes have been given, if set.
class TextBody final : public BodyStream {
 public:
  // fail_at defaults to npos, so by default the body never fails.
  explicit TextBody(std::string text, std::size_t fail_at = std::string::npos)
      : m_text(std::move(text)), m_fail_at(fail_at) {}
  std::uint64_t size() const override { return m_text.size(); }
  Result<std::size_t> read(std::span<std::uint8_t> out) override {
    if (m_given >= m_fail_at)
      return Error{"the stream is damaged"};
    // The third bound stops a read exactly at fail_at. For example, with fail_at 40000, reads hand
    // out bytes up to offset 40000 and the next read returns the error.
    const std::size_t count = std::min({out.size(), m_text.size() - m_given, m_fail_at - m_given});
    std::copy_n(m_text.begin() + static_cast<std::ptrdiff_t>(m_given), count, out.begin());
    m_given += count;
    return count;
  }

 private:
  std::string m_text;
  std::size_t m_fail_at;
  std::size_t m_given = 0;
};

// Numbers followed by commas make nearly every offset distinct, so a lost, repeated or misplaced
// chunk shows in the comparison. The text is then cut to exactly size bytes.
std::string text(std::size_t size) {
  std::string out;
  for (std::size_t i = 0; out.size() < size; ++i)
    out += std::to_string(i) + ",";
  out.resize(size);
  return out;
}

struct Outcome {
  std::string bytes;
  std::string error;  // empty when the stream ended well
  int code = 0;
};

// Reads as WebKit does: asynchronous reads of 8 KiB, each started from the callback of the
// one before, on a main loop of the test's own.
struct AsyncReader {
  GInputStream* stream;
  GLibPtr<GMainLoop, g_main_loop_unref> loop{g_main_loop_new(nullptr, FALSE)};
  char buffer[8192];
  Outcome outcome;

  // Each read starts from the callback of the one before, so only one read is outstanding at a
  // time.
  void next() {
    g_input_stream_read_async(stream, buffer, sizeof buffer, G_PRIORITY_DEFAULT, nullptr, on_read,
                              this);
  }
  static void on_read(GObject* source, GAsyncResult* result, gpointer data) {
    auto* self = static_cast<AsyncReader*>(data);
    GError* raw_error = nullptr;
    const gssize read = g_input_stream_read_finish(G_INPUT_STREAM(source), result, &raw_error);
    GErrorPtr error(raw_error);
    // 0 means end of stream and -1 an error; only -1 sets a GError, and both end the loop.
    if (read > 0) {
      self->outcome.bytes.append(self->buffer, static_cast<std::size_t>(read));
      self->next();
      return;
    }
    if (error) {
      self->outcome.error = error->message;
      self->outcome.code = error->code;
    }
    g_main_loop_quit(self->loop.get());
  }
};

Outcome read_async_to_end(GInputStream* stream) {
  // The reader lives on this stack frame while the loop runs, and the loop quits only from the
  // last callback, so no callback outlives the reader.
  AsyncReader reader{stream};
  reader.next();
  g_main_loop_run(reader.loop.get());
  return reader.outcome;
}

Outcome read_to_end(GInputStream* stream) {
  Outcome outcome;
  char buffer[5000];
  GError* raw_error = nullptr;
  gssize read;
  while ((read = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, &raw_error)) > 0)
    outcome.bytes.append(buffer, static_cast<std::size_t>(read));
  // GErrorPtr takes ownership of the error, if there is one, and frees it.
  if (GErrorPtr error{raw_error}) {
    outcome.error = error->message;
    outcome.code = error->code;
  }
  return outcome;
}

TEST(BodyInputStreamTest, GivesTheBodyToBlockingAndAsynchronousReads) {
  const std::string body = text(300000);
  // 300000 bytes take many reads of 5000 or 8192 bytes, so the joins between chunks are exercised.
  EXPECT_EQ(read_to_end(body_input_stream_new(std::make_shared<TextBody>(body)).get()).bytes, body);
  EXPECT_EQ(read_async_to_end(body_input_stream_new(std::make_shared<TextBody>(body)).get()).bytes,
            body);
  // Read ahead on a worker, the answers come back to the loop from there.
  auto ahead = std::make_shared<ReadAheadBody>(std::make_shared<TextBody>(body), 65536, 2);
  const Outcome outcome = read_async_to_end(body_input_stream_new(ahead).get());
  EXPECT_EQ(outcome.bytes, body);
  EXPECT_EQ(outcome.error, "");
}

TEST(BodyInputStreamTest, TurnsAFailedReadIntoAnInvalidDataError) {
  const std::string body = text(100000);
  for (bool asynchronous : {false, true}) {
    auto stream = body_input_stream_new(std::make_shared<TextBody>(body, 40000));
    const Outcome outcome =
        asynchronous ? read_async_to_end(stream.get()) : read_to_end(stream.get());
    EXPECT_EQ(outcome.bytes, body.substr(0, 40000));
    EXPECT_EQ(outcome.error, "the stream is damaged");
    EXPECT_EQ(outcome.code, G_IO_ERROR_INVALID_DATA);
  }
}

TEST(BodyInputStreamTest, ReleasesTheBodyWhenClosedOrDroppedEarly) {
  auto body = std::make_shared<TextBody>(text(100000));
  std::weak_ptr<BodyStream> watched = body;
  auto stream = body_input_stream_new(std::move(body));
  char buffer[100];
  ASSERT_EQ(g_input_stream_read(stream.get(), buffer, sizeof buffer, nullptr, nullptr), 100);
  ASSERT_TRUE(g_input_stream_close(stream.get(), nullptr, nullptr));
  // The weak_ptr expires only if the stream held the last reference and close dropped it. A read
  // after close then fails with -1.
  EXPECT_TRUE(watched.expired());
  EXPECT_EQ(g_input_stream_read(stream.get(), buffer, sizeof buffer, nullptr, nullptr), -1);

  auto dropped = std::make_shared<TextBody>(text(100000));
  watched = dropped;
  // The returned stream is discarded at once, and releasing it must free the body.
  body_input_stream_new(std::move(dropped));
  EXPECT_TRUE(watched.expired());
}

TEST(BodyInputStreamTest, HandsOverReplyBytesWithTheirLength) {
  SchemeReply reply;
  reply.body = Bytes(70000, 'q');
  ReplyBody bytes = take_reply_body(reply);
  // The size is the length of the bytes handed over.
  EXPECT_EQ(bytes.size, 70000);
  EXPECT_EQ(read_to_end(bytes.stream.get()).bytes, std::string(70000, 'q'));

  reply.body_stream = std::make_shared<TextBody>(text(12345));
  ReplyBody streamed = take_reply_body(reply);
  // take_reply_body moves the stream out of the reply, which leaves body_stream empty.
  EXPECT_FALSE(reply.body_stream);
  EXPECT_EQ(streamed.size, 12345);
  EXPECT_EQ(read_async_to_end(streamed.stream.get()).bytes, text(12345));
}

}  // namespace
}  // namespace shell::gtk
