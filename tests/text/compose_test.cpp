// The text composer: each kind of piece, and the padding helpers at their
// edges (widths, signs, the ends of the 64-bit range), against printf's
// conversions, which the program's texts were first written with.
#include "text/compose.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <limits>
#include <string>

namespace logweed {

namespace {

using text::cat;
using text::padded_right;
using text::zero_padded;

// The format must take an int width before the long long value, as "%0*lld" does: the star reads
// the width from the arguments. With 7 and width 2 it gives "07".
std::string printed(const char* format, long long value, int width) {
  char buf[64];
  std::snprintf(buf, sizeof buf, format, width, value);
  return buf;
}

TEST(Compose, JoinsEveryKindOfPieceInOrder) {
  const std::string owned = "owned";
  const std::string_view view = "view";
  const char* c_text = "c-text";
  EXPECT_EQ(cat(owned, '|', view, '|', c_text, '|', "literal"), "owned|view|c-text|literal");
  EXPECT_EQ(cat(), "");
  EXPECT_EQ(cat(std::string_view("a\0b", 3)), std::string("a\0b", 3)) << "a sized string is taken whole";
  EXPECT_EQ(cat(static_cast<const char*>("a\0b")), "a") << "a C string ends at its NUL";
  std::string out = "kept ";
  // append must leave what out already holds and add behind it; the int and the unsigned 64-bit
  // value come out as numbers, the quoted blank as a character.
  text::append(out, 1, ' ', std::uint64_t{2});
  EXPECT_EQ(out, "kept 1 2");
}

TEST(Compose, WritesEveryIntegerTypeInDecimal) {
  struct Case {
    std::string got, expected;
  };
  // The smallest signed values have no positive counterpart in their own type, so a conversion
  // that simply negates first would overflow on them. 25769803776 is 6 times 2^32: cut to 32 bits
  // it would come out as 0.
  const Case cases[] = {
      {cat(0), "0"},
      {cat(-1), "-1"},
      {cat(std::int16_t{-32768}), "-32768"},
      {cat(std::uint16_t{65535}), "65535"},
      {cat(std::numeric_limits<int>::min()), "-2147483648"},
      {cat(std::numeric_limits<unsigned>::max()), "4294967295"},
      {cat(std::numeric_limits<std::int64_t>::min()), "-9223372036854775808"},
      {cat(std::numeric_limits<std::int64_t>::max()), "9223372036854775807"},
      {cat(std::numeric_limits<std::uint64_t>::max()), "18446744073709551615"},
      {cat(std::uint64_t{25769803776u}), "25769803776"},  // beyond 32 bits
      {cat(std::size_t{42}), "42"},
      {cat('7', 7), "77"},  // a char is a character, an int a number
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
}

TEST(Compose, ZeroPaddedWritesAsPrintfsZeroFlag) {
  struct Case {
    long long value;
    int width;
    std::string expected;
  };
  // The width is a minimum for sign and digits together: -7 in 3 has room for one zero, "-07", and
  // in 2 for none. The smallest long long takes 20 characters, so a width of 22 adds two zeros,
  // placed behind the sign.
  const Case cases[] = {
      {7, 2, "07"},
      {0, 2, "00"},
      {12, 2, "12"},
      {123, 2, "123"},  // never cut
      {7, 0, "7"},
      {7, 1, "7"},
      {7, -3, "7"},
      {5, 6, "000005"},
      {-7, 2, "-7"},
      {-7, 3, "-07"},
      {-123, 6, "-00123"},  // the sign counts in the width
      {-1, 1, "-1"},
      {93, 2, "93"},
      {126, 2, "126"},
      {-1900, 2, "-1900"},
      {std::numeric_limits<long long>::min(), 22, "-009223372036854775808"},
      {std::numeric_limits<long long>::max(), 2, "9223372036854775807"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(cat(zero_padded(c.value, c.width)), c.expected) << c.value << " in " << c.width;
    // printf reads a negative star width as left alignment, which would turn 7 in -3 into "7" and
    // two blanks. Here such a width pads nothing, so those cases are held against the table alone.
    if (c.width >= 0) {
      EXPECT_EQ(cat(zero_padded(c.value, c.width)), printed("%0*lld", c.value, c.width));
    }
  }
  // This value is beyond long long, the type printed() takes, so the expected text is spelled out:
  // 20 digits and one zero to fill 21.
  EXPECT_EQ(cat(zero_padded(std::numeric_limits<std::uint64_t>::max(), 21)), "018446744073709551615");
  EXPECT_EQ(cat(zero_padded(std::int16_t{-5}, 4)), "-005");
}

TEST(Compose, ZeroPaddedAgreesWithPrintfAcrossSignsAndWidths) {
  // The step of 7 varies the last digit while the values run through one to four digits on both
  // sides of zero. Width 8 is wider than the longest of them, five characters with the sign, so
  // padding is needed at every length. ASSERT stops at the first mismatch instead of repeating it
  // for thousands of pairs.
  for (int width = 0; width <= 8; ++width) {
    for (long long value = -1200; value <= 1200; value += 7)
      ASSERT_EQ(cat(zero_padded(value, width)), printed("%0*lld", value, width)) << value << " in " << width;
  }
}

TEST(Compose, PaddedRightFillsWithBlanksAndKeepsALongerTextWhole) {
  struct Case {
    std::string_view text;
    int width;
    std::string expected;
  };
  const Case cases[] = {
      {"ab", 5, "ab   "}, {"abcde", 5, "abcde"}, {"abcdefg", 5, "abcdefg"},
      {"", 3, "   "},     {"ab", 0, "ab"},       {"ab", -4, "ab"},
  };
  for (const Case& c : cases) {
    // The brackets mark where the padding ends, so that a missing or extra blank shows in a
    // failure message: "ab" in 5 must read "[ab   ]".
    EXPECT_EQ(cat('[', padded_right(c.text, c.width), ']'), "[" + c.expected + "]") << c.text << " in " << c.width;
  }
}

}  // namespace

}  // namespace logweed
