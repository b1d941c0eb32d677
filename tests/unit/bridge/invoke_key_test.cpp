/*
 * Tests Z85 encoding, the invoke keys built from it, and the log line written when a request
 * carries the wrong key. kZ85Alphabet lists the 85 digits in value order, so a character's
 * position is its digit value.
 */
#include "bridge/invoke_key.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string_view>

#include "bridge_fixture.h"

namespace shell {
namespace {

constexpr std::string_view kZ85Alphabet =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

TEST(InvokeKeyTest, Z85MatchesThePublishedTestVector) {
  constexpr std::array<std::uint8_t, 8> kBytes = {0x86, 0x4F, 0xD2, 0x6F, 0xB5, 0x59, 0xF7, 0x5B};
  // Eight bytes encode as two groups of five characters, each group standing for four bytes.
  EXPECT_EQ(z85_encode(kBytes), "HelloWorld");
}

TEST(InvokeKeyTest, Z85CoversBothEndsOfTheAlphabet) {
  constexpr std::array<std::uint8_t, 8> kBytes = {0, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF};
  // The largest group, 2^32 - 1, is 82 23 54 12 0 in base 85: its first digit is "%", digit 82.
  EXPECT_EQ(z85_encode(kBytes), "00000%nSc0");
}

// Twenty characters are four five-character groups, that is sixteen bytes; two calls in a row must
// give different keys.
TEST(InvokeKeyTest, KeysAreTwentyZ85CharactersAndDifferEachTime) {
  const std::string first = make_invoke_key();
  const std::string second = make_invoke_key();
  EXPECT_NE(first, second);
  for (const std::string& key : {first, second}) {
    ASSERT_EQ(key.size(), 20u) << key;
    for (std::size_t i = 0; i < key.size(); ++i) {
      const std::size_t digit = kZ85Alphabet.find(key[i]);
      ASSERT_NE(digit, std::string_view::npos) << key;
      // A 32-bit group never reaches 83 * 85^4, so its first digit stays at most 82.
      if (i % 5 == 0) {
        EXPECT_LE(digit, 82u) << key;
      }
    }
  }
}

using testing::kTestKey;
using KeyCheckTest = testing::BridgeTest;

TEST_F(KeyCheckTest, MismatchLineNeverShowsTheKeyNorBreaksTheLine) {
  // The sent key holds a tab, a backslash and 100 'z's. The log line escapes the tab as \x09 and
  // doubles the backslash, cuts the shown text to 64 characters, and never includes the real key.
  EXPECT_NETWORK_ERROR(call("greet", {{"Shell-Invoke-Key", "x\ty\\" + std::string(100, 'z')}}));
  ASSERT_EQ(m_log.size(), 1u);
  std::string_view received = std::string_view(m_log[0]).substr(m_log[0].find("received ") + 9);
  EXPECT_TRUE(received.starts_with("x\\x09y\\\\zz"));
  EXPECT_EQ(received.size(), 64u);
  // Carriage returns and line feeds in a received key are escaped, so one request cannot add lines
  // to the log.
  EXPECT_EQ(invoke_key_mismatch_line("a\r\nfake line").find_first_of("\r\n"), std::string::npos);
  EXPECT_EQ(m_log[0].find(kTestKey), std::string::npos);
}

}  // namespace
}  // namespace shell
