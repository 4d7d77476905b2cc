/*
 * Feeds sample log lines to the four date scanners and compares both the returned field count and
 * the whole date left behind. In the table tests, every scan starts from the same carried-over
 * date, 9 Sep 99, so a part that the scanner did not reach must still show its old value. That is
 * how the tables pin where each scanner stops as well as what it reads. The last test starts from
 * a fresh date instead and covers month words too long to store.
 */
#include "logformat/date_scan.h"

#include <gtest/gtest.h>

#include <string>

namespace logweed {

namespace {

struct Case {
  const char* line;
  // Counts the fields read, including FrontDoor's weekday, which leaves no trace in the date: "Mon
  // 07" gives 2 though only the day changes.
  int fields;
  int day, month, year;
  // The month word as written in the line; "JUN" is kept even though its month number becomes 0.
  const char* month_name;
};

std::string describe(const Case& c) { return std::string("line: \"") + c.line + "\""; }

// Stands for the date of an earlier line; 9, 9, 99 and "Sep" in an expected row mean "left alone".
ScannedDate carried() {
  ScannedDate d;
  d.day = 9;
  d.month = 9;
  d.year = 99;
  d.year_read = true;
  d.month_name.assign("Sep");
  return d;
}

void check(int (*scan)(std::string_view, ScannedDate&), const Case& c) {
  ScannedDate d = carried();
  const int n = scan(c.line, d);
  SCOPED_TRACE(describe(c));
  // A scanner may return a negative number when nothing is read, so everything below 1 counts as 0
  // fields.
  EXPECT_EQ(n >= 1 ? n : 0, c.fields);
  EXPECT_EQ(d.day, c.day);
  EXPECT_EQ(d.month, c.month);
  EXPECT_EQ(d.year, c.year);
  EXPECT_EQ(d.month_name.view(), c.month_name);
}

// The month comes first and the fields fill from left to right: "12/05x" sets month 12 and day 5,
// then stops, so year 99 stays. The month word is untouched throughout, as this form has none.
TEST(DateScan, DbridgeReadsMonthDayYearAndKeepsWhatItDidNotReach) {
  const Case cases[] = {
      {"06/07/93 14:03  text", 3, 7, 6, 93, "Sep"},
      {"01/15/100 00:01  LOGWEED", 3, 15, 1, 100, "Sep"},
      {" 1/ 5/ 26 x", 3, 5, 1, 26, "Sep"},
      {"7 bytes received", 1, 9, 7, 99, "Sep"},  // a number, but no date: month only
      {"12/05x", 2, 5, 12, 99, "Sep"},           // year of the line before
      {"123/01/93", 1, 9, 12, 99, "Sep"},        // two characters at most
      {"-1/02/93", 3, 2, -1, 93, "Sep"},
      {"06 /07/93", 1, 9, 6, 99, "Sep"},  // the slash must follow directly
      {"----------", 0, 9, 9, 99, "Sep"},
      {"   ", 0, 9, 9, 99, "Sep"},
      {"", 0, 9, 9, 99, "Sep"},
  };
  for (const Case& c : cases) check(scan_dbridge, c);
}

TEST(DateScan, FrontdoorReadsHeadersOnly) {
  const Case cases[] = {
      {"----------  Mon 07 Jun 93, LOGWEED v1.3", 4, 7, 6, 93, "Jun"},
      {"----------  Fri  8 May 98, hpt v0.19", 4, 8, 5, 98, "May"},
      {"----------Sat 7 Jun 1993", 4, 7, 6, 1993, "Jun"},
      {"----------  Mon 07 JUN 93", 4, 7, 0, 93, "JUN"},  // no month of that name
      {"----------  Mon 07", 2, 7, 9, 99, "Sep"},
      {"----------  Mon", 1, 9, 9, 99, "Sep"},
      {"-----------", 1, 9, 9, 99, "Sep"},  // an eleventh dash is a word
      {"----------", 0, 9, 9, 99, "Sep"},
      {"---------- ", 0, 9, 9, 99, "Sep"},
      {"+ 14:03:27  Connect 2400", 0, 9, 9, 99, "Sep"},
      {"", 0, 9, 9, 99, "Sep"},
  };
  for (const Case& c : cases) check(scan_frontdoor, c);
}

TEST(DateScan, BinkleyPassesOverTwoCharactersThenDayAndMonth) {
  const Case cases[] = {
      {"+ 07 Jun 14:03:27 BINK Connect", 2, 7, 6, 99, "Jun"},
      {"  07 Jun 14:03:27 LOGWEED Version", 2, 7, 6, 99, "Jun"},
      {"  31 Mar 16:48:43 [59987] BEGIN", 2, 31, 3, 99, "Mar"},
      {"07 Jun 14:03:27", 0, 9, 9, 99, "Sep"},  // the day's digits were the two characters passed over
      {"+ 7", 1, 7, 9, 99, "Sep"},
      {"x", 0, 9, 9, 99, "Sep"},
      {"", 0, 9, 9, 99, "Sep"},
      {"+ 123 Jun", 1, 12, 9, 99, "Sep"},  // at most two digits; "3" is then the month word
  };
  for (const Case& c : cases) {
    // Checked on its own: the day takes "12", the leftover "3" becomes the month word, and since
    // no month is called that, the month is 0 with two fields read.
    if (std::string(c.line) == "+ 123 Jun") {
      ScannedDate d = carried();
      EXPECT_EQ(scan_binkley(c.line, d), 2);
      EXPECT_EQ(d.day, 12);
      EXPECT_EQ(d.month_name.view(), "3");
      EXPECT_EQ(d.month, 0);
      continue;
    }
    check(scan_binkley, c);
  }
}

// The month word is matched whole, so "June" gives month 0 yet the year after it is still read. An
// empty word, as in "07--1993", ends the scan after the day.
TEST(DateScan, EzycomReadsDayMonthYearHeaders) {
  const Case cases[] = {
      {"----------  07-Jun-1993, LOGWEED v1.3", 3, 7, 6, 1993, "Jun"},
      {"----------  07-Jun-93", 3, 7, 6, 93, "Jun"},
      {"----------07-Jun-2026", 3, 7, 6, 2026, "Jun"},
      {"----------  07-June-1993", 3, 7, 0, 1993, "June"},
      {"----------  07-Jun", 2, 7, 6, 99, "Jun"},
      {"----------  07--1993", 1, 7, 9, 99, "Sep"},
      {"----------  x", 0, 9, 9, 99, "Sep"},
      {"> 14:03:27  Masked", 0, 9, 9, 99, "Sep"},
  };
  for (const Case& c : cases) check(scan_ezycom, c);
}

TEST(DateScan, LongWordsNeverPassForAMonthName) {
  ScannedDate d;
  EXPECT_EQ(scan_binkley("+ 07 Junexxxxxxxxxxxxxxxxxxxxxxxxxxx", d), 2);
  // The flag records that the word went on past the kRoom characters kept, so a cut-off word
  // cannot be taken for a complete one.
  EXPECT_TRUE(d.month_name.longer);
  EXPECT_EQ(d.month, 0);
  EXPECT_EQ(d.month_name.view().size(), ShortWord::kRoom);
}

}  // namespace

}  // namespace logweed
