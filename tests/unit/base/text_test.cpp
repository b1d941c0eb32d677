#include "base/text.h"

#include <gtest/gtest.h>

#include <string_view>

namespace shell {
namespace {

struct SequenceCase {
  std::string_view bytes;
  char32_t code_point;
  std::size_t length;
  bool valid;
};

TEST(ReadUtf8, GivesTheCodePointOfAWellFormedSequenceAndTheBrokenPrefixOfAnyOther) {
  using namespace std::string_view_literals;
  const SequenceCase cases[] = {
      {"a"sv, U'a', 1, true},
      {"\0"sv, 0, 1, true},
      {"\xC2\x80"sv, 0x80, 2, true},
      {"\xDF\xBF"sv, 0x7FF, 2, true},
      {"\xE0\xA0\x80"sv, 0x800, 3, true},
      {"\xED\x9F\xBF"sv, 0xD7FF, 3, true},
      {"\xEF\xBF\xBD"sv, 0xFFFD, 3, true},
      {"\xF0\x90\x80\x80"sv, 0x10000, 4, true},
      {"\xF4\x8F\xBF\xBF"sv, 0x10FFFF, 4, true},
      // A continuation byte or a byte that never starts a sequence.
      {"\x80"sv, 0, 1, false},
      {"\xFF"sv, 0, 1, false},
      // Overlong forms of "/".
      {"\xC0\xAF"sv, 0, 1, false},
      {"\xE0\x80\xAF"sv, 0, 1, false},
      {"\xF0\x80\x80\xAF"sv, 0, 1, false},
      // A surrogate, and past U+10FFFF.
      {"\xED\xA0\x80"sv, 0, 1, false},
      {"\xF4\x90\x80\x80"sv, 0, 1, false},
      {"\xF5\x80\x80\x80"sv, 0, 1, false},
      // Cut short, or broken after a good start: the good prefix goes with the lead.
      {"\xE2\x82"sv, 0, 2, false},
      {"\xF0\x9F\x98"sv, 0, 3, false},
      {"\xE2\x82x"sv, 0, 2, false},
  };
  for (const auto& c : cases) {
    const Utf8Sequence sequence = read_utf8(c.bytes, 0);
    EXPECT_EQ(sequence.valid, c.valid) << ::testing::PrintToString(c.bytes);
    EXPECT_EQ(sequence.length, c.length) << ::testing::PrintToString(c.bytes);
    if (c.valid) {
      EXPECT_EQ(sequence.code_point, c.code_point) << ::testing::PrintToString(c.bytes);
    }
  }
}

}  // namespace
}  // namespace shell
