/*
 * Checks how the spelling of years in a log is recognised, written back and looked up. A written
 * number and the usual form together give a form, and a form turns a full year back into text.
 * Time stamps are told apart by their hundredths. The last test joins both matters: it searches a
 * log held in memory from its end, block by block, for a line with a year.
 */
#include "logformat/year_form.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "logformat/log_family.h"

namespace logweed {

namespace {

// 126 can only count from 1900, and 26 would then mean 1926, so such numbers override the usual
// form. For 93 the usual form decides, and Full, which 93 cannot be, gives way to two digits.
TEST(YearForm, AYearWrittenTellsItsForm) {
  struct Case {
    int written;
    YearForm usual;
    YearForm want;
  };
  const Case cases[] = {
      {126, YearForm::Full, YearForm::SinceNineteenHundred},
      {100, YearForm::Full, YearForm::SinceNineteenHundred},
      {26, YearForm::SinceNineteenHundred, YearForm::TwoDigits},
      {0, YearForm::Full, YearForm::TwoDigits},
      {2026, YearForm::SinceNineteenHundred, YearForm::Full},
      {1993, YearForm::TwoDigits, YearForm::Full},
      // 1980 to 1999 read alike in both short forms.
      {93, YearForm::SinceNineteenHundred, YearForm::SinceNineteenHundred},
      {93, YearForm::TwoDigits, YearForm::TwoDigits},
      {93, YearForm::Full, YearForm::TwoDigits},
      {-3, YearForm::Full, YearForm::Full},
  };
  for (const Case& c : cases) EXPECT_EQ(year_form_of(c.written, c.usual), c.want) << c.written;
  EXPECT_EQ(year_in_form(2027, YearForm::SinceNineteenHundred), "127");
  EXPECT_EQ(year_in_form(2027, YearForm::TwoDigits), "27");
  EXPECT_EQ(year_in_form(2005, YearForm::TwoDigits), "05");
  EXPECT_EQ(year_in_form(2027, YearForm::Full), "2027");
}

TEST(YearForm, ADbridgeTimeStampWithHundredths) {
  struct Case {
    const char* body;
    bool want;
  };
  // Seconds, exactly two digits after the point and a gap between date and time are needed; the
  // year may have two, three or four digits.
  const Case cases[] = {
      {"01/03/27 19:06:08.12  Begin", true},
      {"01/03/127 19:06:08.12  Begin", true},
      {"  1/3/2027  19:06:08.12", true},
      {"01/03/27 19:06:08  Begin", false},
      {"01/03/27 19:06  Begin", false},
      {"01/03/27 19:06:08.1  Begin", false},
      {"01/03/27 19:06:08.123  Begin", false},
      {"01/03/2719:06:08.12", false},
      {"7 bytes", false},
      {"", false},
  };
  for (const Case& c : cases) EXPECT_EQ(time_has_hundredths(c.body), c.want) << c.body;
}

TEST(YearForm, TheLastLineThatWritesAYearFromTheEndUp) {
  const std::string log =
      "12/28/126 10:00  a\r\n12/30/26 10:00:00.42  b\r\n7 bytes sent\r\n12/30x\r\n   and an undated line\r\n";
  // The offset is clamped because substr throws past the end; at the end itself the read returns 0
  // bytes.
  const ReadAt read = [&log](std::uint64_t at, char* buf, std::size_t n) {
    const std::string_view part = std::string_view(log).substr(std::min<std::size_t>(at, log.size()), n);
    std::memcpy(buf, part.data(), part.size());
    return part.size();
  };
  // Blocks of 1 and 7 bytes are shorter than the lines, while 4096 is more than the whole log.
  for (const std::size_t block : {std::size_t{1}, std::size_t{7}, std::size_t{4096}}) {
    const std::optional<YearLine> last = last_line_with_a_year(scan_dbridge, read, 0, log.size(), block, 4096);
    ASSERT_TRUE(last) << block;
    EXPECT_EQ(last->date.year, 26);
    EXPECT_TRUE(last->hundredths);
  }
  // Not above from: the lines from there on write no year.
  EXPECT_FALSE(last_line_with_a_year(scan_dbridge, read, log.find("7 bytes"), log.size(), 64, 4096));
  // Offset 20, the start of the second line: a line that begins exactly at the lower bound still
  // counts.
  const std::size_t second = log.find("12/30/26");
  const std::optional<YearLine> from_second = last_line_with_a_year(scan_dbridge, read, second, log.size(), 64, 4096);
  ASSERT_TRUE(from_second);
  EXPECT_EQ(from_second->date.year, 26);
}

}  // namespace

}  // namespace logweed
