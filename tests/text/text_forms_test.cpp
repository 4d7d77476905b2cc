#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "support/reference_text.h"
#include "text/alike_lines.h"
#include "text/line_form.h"
#include "text/line_walker.h"

namespace logweed {

namespace {

TEST(TextForm, PlainLinesAreRecognised) {
  EXPECT_TRUE(text::is_plain_line("abc\r\n"));
  EXPECT_TRUE(text::is_plain_line("abc\n"));
  EXPECT_TRUE(text::is_plain_line("\n"));
  EXPECT_TRUE(text::is_plain_line("\r\n"));
  EXPECT_FALSE(text::is_plain_line("a\rbc\r\n"));
  EXPECT_FALSE(text::is_plain_line("a\rbc\n"));
  EXPECT_FALSE(text::is_plain_line("abc\r\r\n"));
  EXPECT_FALSE(
      text::is_plain_line("a\x1a"
                          "bc\r\n"));
  EXPECT_FALSE(text::is_plain_line("abc\x1a\n"));
  EXPECT_FALSE(text::is_plain_line("abc"));
  EXPECT_FALSE(text::is_plain_line("abc\r"));
  EXPECT_EQ(text::plain_body("abc\r\n"), "abc");
  EXPECT_EQ(text::plain_body("abc\n"), "abc");
  EXPECT_EQ(text::plain_body("\n"), "");
}

// The vector searches against a byte-by-byte reading, at every length and
// start around their 16- and 32-byte steps: where the first byte that keeps
// a line from being plain is, and how many LFs come before it.
TEST(TextForm, FindIrregularAndItsLineCountAgreeWithAPlainReading) {
  std::mt19937 random(7);
  for (int round = 0; round < 3000; ++round) {
    // Mostly plain lines of both line ends, now and then a stray byte.
    std::string text;
    const std::size_t length = random() % 160;
    while (text.size() < length) {
      const auto pick = random() % 100;
      text += pick < 6 ? "\r\n" : pick < 9 ? "\n" : pick == 9 ? "\r" : pick == 10 ? "\x1a" : "x";
    }
    for (std::size_t from = 0; from <= text.size() + 1; from += 1 + random() % 7) {
      std::size_t lines = 0, expected_lines = 0;
      const std::size_t at = text::find_irregular(text, from, lines);
      ASSERT_EQ(at, reference::first_irregular(text, from, expected_lines))
          << "from " << from << " in " << testing::PrintToString(text);
      ASSERT_EQ(lines, expected_lines) << "from " << from << " in " << testing::PrintToString(text);
      ASSERT_EQ(text::find_irregular(text, from), at);
    }
  }
}

// Lines that share a date, now and then one that does not or is not plain,
// across the 64-byte words and the walker's 16 KiB windows.
std::string alike_lines(std::mt19937& random, std::size_t length) {
  std::string text;
  while (text.size() < length) {
    const auto pick = random() % 100;
    std::string line = pick < 80 ? "+ 22 Dec 14:12:40 BINK" : pick < 90 ? "+ 23 Dec 00:00:01 BINK" : "Dec";
    line += std::string(random() % 90, 'x');
    const auto end = random() % 100;
    line += end < 60 ? "\r\n" : end < 94 ? "\n" : end < 96 ? "x\rx\n" : end < 98 ? "\r\r\n" : "\x1a\r\n";
    text += line;
  }
  if (random() % 4 == 0) text += "+ 22 Dec 14:12";  // a last line without a line end
  return text;
}

TEST(TextForm, RunsOfAlikeLinesEndWhereALineAtATimeReadingEndsThem) {
  std::mt19937 random(22);
  for (int round = 0; round < 400; ++round) {
    const std::string text = alike_lines(random, round % 10 == 0 ? 40000 : 1 + random() % 1500);
    text::LineStretch date;
    date.at = 1 + random() % 3;  // " 22 Dec" and less or more of it
    date.size = 3 + random() % 12;
    std::memcpy(date.want, std::string("+ 22 Dec 14:12:40 BINK").c_str() + date.at, date.size);
    for (std::size_t pos = 0; pos < text.size(); pos = text.find('\n', pos) + 1) {
      const text::AlikeRun got = text::skip_alike_lines(text, pos, date);
      const text::AlikeRun want = reference::alike_run(text, pos, date);
      ASSERT_EQ(got.end, want.end) << "round " << round << " from " << pos;
      ASSERT_EQ(got.lines, want.lines) << "round " << round << " from " << pos;
      ASSERT_EQ(got.unlike, want.unlike) << "round " << round << " from " << pos;
      if (text.find('\n', pos) == std::string::npos) break;
    }
  }
}

// A walk that jumps ahead to a line start gives the lines a walk over every
// line gives from there.
TEST(TextForm, AWalkResumedAtALineStartGoesOnAsAWalkOverEveryLine) {
  std::mt19937 random(23);
  for (int round = 0; round < 40; ++round) {
    const std::string text = alike_lines(random, 1000 + random() % 60000);
    struct Line {
      std::size_t begin, end;
      bool clean;
      bool operator==(const Line&) const = default;
    };
    std::vector<Line> all;
    text::LineWalker every(text);
    Line l{};
    while (every.next(l.begin, l.end, l.clean)) all.push_back(l);
    text::LineWalker jumping(text);
    std::size_t k = 0;
    while (k < all.size()) {
      if (random() % 3 == 0) {
        k = std::min(all.size(), k + random() % 600);
        jumping.resume_at(k < all.size() ? all[k].begin : text.size());
        ASSERT_EQ(jumping.position(), k < all.size() ? all[k].begin : text.size());
      }
      if (k == all.size()) break;
      ASSERT_TRUE(jumping.next(l.begin, l.end, l.clean)) << "round " << round << " line " << k;
      ASSERT_TRUE(l == all[k]) << "round " << round << " line " << k;
      ++k;
    }
    EXPECT_FALSE(jumping.next(l.begin, l.end, l.clean));
  }
}

// The jump to the next line that may begin with a byte, against a reading
// of every line's body: no line skipped begins with it, and a line it stops
// at either does or holds a stray CR or 0x1A byte before it.
TEST(TextForm, TheNextLineLedByAByteSkipsOnlyLinesThatBeginOtherwise) {
  std::mt19937 random(31);
  const std::string bytes = "-a \r\x1a";
  for (int round = 0; round < 4000; ++round) {
    std::string text;
    const int lines = static_cast<int>(random() % 8);
    for (int l = 0; l < lines; ++l) {
      const int n = static_cast<int>(random() % 6);
      for (int b = 0; b < n; ++b) text += bytes[random() % (random() % 4 == 0 ? bytes.size() : 3)];
      if (l + 1 < lines || random() % 2 == 0) text += '\n';
    }
    std::vector<std::size_t> starts;
    text::LineWalker every(text);
    std::size_t begin = 0, end = 0;
    bool plain = false;
    while (every.next(begin, end, plain)) starts.push_back(begin);
    for (std::size_t first = 0; first < starts.size(); ++first) {
      const std::size_t led = text::next_line_led_by(text, starts[first], '-');
      std::size_t k = first;
      for (; k < starts.size() && starts[k] < led; ++k) {
        const std::size_t next = k + 1 < starts.size() ? starts[k + 1] : text.size();
        std::string scratch;
        bool has_lf = false;
        const std::string_view body =
            text::line_body(std::string_view(text).substr(starts[k], next - starts[k]), scratch, has_lf);
        ASSERT_FALSE(body.starts_with('-')) << "round " << round << ": skipped line " << k;
      }
      if (k == starts.size()) {
        EXPECT_EQ(led, text.size()) << "round " << round;
        continue;
      }
      ASSERT_EQ(led, starts[k]) << "round " << round << ": not a line start";
      const std::size_t next = k + 1 < starts.size() ? starts[k + 1] : text.size();
      const std::string_view raw = std::string_view(text).substr(led, next - led);
      const bool led_after_stray_byte = raw.find("\r-") != raw.npos || raw.find("\x1a-") != raw.npos;
      EXPECT_TRUE(raw.starts_with('-') || led_after_stray_byte)
          << "round " << round << " in " << testing::PrintToString(text) << " from " << starts[first];
    }
  }
}

}  // namespace

}  // namespace logweed
