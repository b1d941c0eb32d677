/*
 * Tests EmbeddedFileStream, which decodes a Brotli stream held in memory and hands out exactly the
 * announced number of bytes through read. Inputs come from make_text compressed with
 * brotli_stream, and drain from the shared body-reading helper pulls them out in pieces of several
 * sizes. The tests check that cut, padded, foreign or mis-announced streams fail without giving
 * more than was announced, that empty room and the end both read as 0, and that the first bytes
 * arrive before a whole large window is decoded.
 */
#include "webview/embedded_file_stream.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "unit/webview/body_reading.h"
#include "unit/webview/handmade_table.h"

namespace shell {
namespace {

// Text that compresses, in several decoder windows.
std::string make_text(std::size_t size) {
  std::string text;
  // A fixed seed for the xorshift steps below, so the text is the same on every run.
  std::uint32_t state = 2463534242u;
  while (text.size() < size) {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    // A nonzero state % 7 adds a space, so about one word in seven ends a line; the numbers stay
    // below 9973.
    text += "item-" + std::to_string(state % 9973) + (state % 7 ? " " : "\n");
  }
  // Cuts the last word so the text is exactly size bytes.
  text.resize(size);
  return text;
}

// A small window, so that the stream hands out its bytes one window at a time.
std::string compress(std::string_view text) {
  return brotli_stream(text, 16);
}

const std::string kText = make_text(600000);
const std::string kStream = compress(kText);

struct Case {
  const char* name;
  std::string stream;
  std::uint64_t announced;
  bool completes;
};

// Each case is read in pieces from 7 bytes up to 1 MiB, odd sizes included, so read boundaries
// fall at different places in the output.
TEST(EmbeddedFileStreamTest, GivesExactlyTheAnnouncedBytesOrFailsWithoutOverReading) {
  const Case cases[] = {
      {"sound", kStream, kText.size(), true},
      {"cut short", kStream.substr(0, kStream.size() / 2), kText.size(), false},
      {"bytes after its end", kStream + "junk", kText.size(), false},
      {"announced shorter", kStream, kText.size() - 1000, false},
      {"announced one byte shorter", kStream, kText.size() - 1, false},
      {"announced longer", kStream, kText.size() + 1000, false},
      {"not Brotli", "\xff\xff\xff\xff not brotli", kText.size(), false},
      {"empty", compress(""), 0, true},
      {"empty, announced longer", compress(""), 10, false},
  };
  for (const Case& c : cases) {
    for (std::size_t piece : {std::size_t{7}, std::size_t{4093}, std::size_t{8192},
                              std::size_t{65537}, std::size_t{1} << 20}) {
      // A fresh stream for each piece size, so every drain starts at the first byte.
      EmbeddedFileStream stream(span_of(c.stream), c.announced);
      EXPECT_EQ(stream.size(), c.announced);
      const DrainedBody body = drain(stream, piece);
      const std::string where = std::string(c.name) + ", pieces of " + std::to_string(piece);
      EXPECT_EQ(!body.error, c.completes) << where;
      // Even a failing stream may have handed out only a true prefix of the text, never more than
      // announced.
      EXPECT_LE(body.bytes.size(), c.announced) << where;
      EXPECT_EQ(body.bytes, kText.substr(0, body.bytes.size())) << where;
      if (c.completes) {
        EXPECT_EQ(body.bytes.size(), c.announced) << where;
      }
      // A failed stream stays failed.
      if (body.error) {
        std::uint8_t spare[16];
        EXPECT_FALSE(stream.read(spare)) << where;
      }
    }
  }
}

TEST(EmbeddedFileStreamTest, AnswersEmptyRoomAndTheEndWithNothing) {
  EmbeddedFileStream stream(span_of(kStream), kText.size());
  // A read with no room returns 0 without taking anything, since the drain after it still gives
  // back the whole text.
  EXPECT_EQ(*stream.read({}), 0u);
  ASSERT_FALSE(drain(stream, 100000).error);
  std::uint8_t spare[16];
  EXPECT_EQ(*stream.read(spare), 0u);
}

TEST(EmbeddedFileStreamTest, HandsOutTheFirstBytesBeforeAWholeWindowIsDecoded) {
  // A 1 MiB window, as large files are stored: a reader with room for all of it still gets
  // the first bytes after a small part, and the rest follows in order.
  const std::string text = make_text(3 << 20);
  const std::string stored = brotli_stream(text, 20);
  EmbeddedFileStream stream(span_of(stored), text.size());
  std::string room(2 << 20, '\0');
  Result<std::size_t> first =
      stream.read({reinterpret_cast<std::uint8_t*>(room.data()), room.size()});
  ASSERT_TRUE(first);
  EXPECT_GT(*first, 0u);
  // The first read returns under 256 KiB although 2 MiB of room is offered.
  EXPECT_LT(*first, std::size_t{256} << 10);
  const DrainedBody rest = drain(stream, 1 << 20);
  EXPECT_FALSE(rest.error);
  // The first read plus the rest must rebuild the whole 3 MiB text, nothing lost or repeated at
  // the join.
  EXPECT_EQ(room.substr(0, *first) + rest.bytes, text);
}

}  // namespace
}  // namespace shell
