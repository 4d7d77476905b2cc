#include "logformat/save_date_rule.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "calendar/calendar.h"
#include "logformat/log_family.h"
#include "logformat/save_date_harness.h"

namespace logweed {

namespace {

using search_harness::Outcome;

const CalDate kToday{22, 12, 2026};

// A log line of each family for a date, with something after it.
std::string dated_line(int family, const CalDate& d, const std::string& text) {
  const char* const weekdays[] = {"Mon", "Tue", "Wed", "Thu", "Fri", "Sat", "Sun"};
  const char* month = month_names[static_cast<std::size_t>(d.month - 1)];
  char out[160];
  switch (family) {
    case 0:
      std::snprintf(out, sizeof out, "%02d/%02d/%02d 12:%02d  %s", d.month, d.day, d.year - 1900, d.day, text.c_str());
      break;
    case 1:
      std::snprintf(out, sizeof out, "----------  %s %02d %s %02d, %s", weekdays[day_serial(d) % 7], d.day, month,
                    d.year % 100, text.c_str());
      break;
    case 2: std::snprintf(out, sizeof out, "+ %02d %s 12:00:%02d BINK %s", d.day, month, d.day, text.c_str()); break;
    default: std::snprintf(out, sizeof out, "----------  %d-%s-%d %s", d.day, month, d.year, text.c_str()); break;
  }
  return out;
}

const LogFamily* const kFamilies[] = {&kDbridgeFamily, &kFrontdoorFamily, &kBinkleyFamily, &kEzycomFamily};

// A log of days around the save date, the last of them last_back days
// before today, in order with now and then a day out of it and days left
// out; lines of a day in runs of alike lines, undated
// lines, lines cut short after a part of their date, CR, CR LF and 0x1A
// where they do not belong, long lines, and a last line with or without a
// line end.
std::string random_log(std::mt19937& rng, int family, int keep, int last_back) {
  std::uniform_int_distribution<int> pct(0, 99);
  std::uniform_int_distribution<int> run_of(1, 40);
  const std::string junk[] = {"",
                              "   ",
                              "----------",
                              "7 bytes",
                              "  12:00  Dialing 2:240/1",
                              "\r",
                              "\x1A",
                              "12/05x",
                              "----------  Wed",
                              "----------  12-",
                              "+ 31 Feb",
                              "  * Sent FILE.ZIP"};
  std::string log;
  const bool crlf = pct(rng) < 50;
  const auto end_line = [&] { log += crlf || pct(rng) < 3 ? "\r\n" : "\n"; };
  const int days = 2 + pct(rng) % 12;
  int back = std::max(keep, last_back) + days / 2 + 2;  // days before today
  for (int k = 0; k < days; ++k) {
    back -= pct(rng) < 30 ? 2 : 1;
    int b = back;
    if (pct(rng) < 10) b += 1 + pct(rng) % 4;  // the clock jumped back
    const CalDate date = shift_date(kToday, std::max(b, last_back));
    const int lines = run_of(rng);
    for (int n = 0; n < lines; ++n) {
      const int what = pct(rng);
      if (what < 8) {
        log += junk[static_cast<std::size_t>(pct(rng)) % std::size(junk)];
      } else if (what < 10) {
        log += dated_line(family, date, std::string(70 + pct(rng) * 3, 'x'));
      } else if (what < 12) {
        std::string line = dated_line(family, date, "cut");
        log += line.substr(0, static_cast<std::size_t>(pct(rng)) % line.size());
      } else if (what < 14) {
        log += dated_line(family, date,
                          pct(rng) < 50 ? "a\rb"
                                        : "a\x1A"
                                          "b");
      } else if (what < 15) {
        log += (pct(rng) < 50 ? "\r" : "\x1A") + dated_line(family, date, "led by a stray byte");
      } else {
        log += dated_line(family, date, n % 3 == 0 ? "Session with 2:240/1" : "Session");
      }
      if (n + 1 < lines || k + 1 < days || pct(rng) < 70) end_line();
    }
  }
  return log;
}

TEST(SaveDateRule, TheFastFeedDecidesAsThePlainRule) {
  std::mt19937 rng(20261225);
  int seen[4] = {};  // cuts, logs not written to, logs older than the save date, logs without a date
  for (int round = 0; round < 2000; ++round) {
    const int family = round % 4;
    std::uniform_int_distribution<int> keep_days(0, 6);
    int keep = keep_days(rng);
    // Most logs reach up to today; some end before the save date, some
    // (keeping no day) the day before today.
    int last_back = 0;
    if (round % 5 == 1) last_back = keep + 1 + round % 3;
    if (round % 5 == 2) keep = 0, last_back = 1;
    const std::string log = random_log(rng, family, keep, last_back);
    const Outcome want = search_harness::plain_search(*kFamilies[family], log, kToday, keep);
    ++seen[want.cut ? 0 : !want.any_dated ? 3 : want.ending->end == SearchEnd::NotWritten ? 1 : 2];
    for (int split = 0; split < 3; ++split) {
      // Pieces of up to 400 bytes, or now and then of any length.
      std::uniform_int_distribution<std::size_t> reach(1, rng() % 4 == 0 ? log.size() + 1 : 400);
      const Outcome got =
          search_harness::fast_search(*kFamilies[family], log, kToday, keep, [&] { return reach(rng); });
      ASSERT_EQ(search_harness::disagreement(got, want), "") << "family " << family << ", keep " << keep << ", log:\n"
                                                             << log;
    }
  }
  // The logs lead to every end a search can have.
  for (const int n : {seen[0], seen[1], seen[2]}) EXPECT_GT(n, 100);
}

// The rule on small D'Bridge logs, today 12/22/26.
TEST(SaveDateRule, CutsAtTheFirstLineDatedFromTheSaveDateUpToToday) {
  struct Case {
    const char* name;
    const char* log;
    int keep;
    long cut;  // where the cut line begins; -1 for none
    int recalculations;
    std::optional<SearchEnd> end;
  };
  const Case cases[] = {
      {"on the save date", "12/19/26 a\n12/20/26 b\n12/20/26 c\n", 2, 11, 0, {}},
      {"undated lines belong to the date before", "--\n12/19/26 a\n x\n12/20/26 b\n", 2, 17, 0, {}},
      {"two days without lines: the day after them", "12/17/26 a\n12/21/26 b\n12/22/26 c\n", 4, 11, 3, {}},
      {"a stray line of the save date behind the recent days is no cut",
       "12/17/26 a\n12/21/26 b\n12/22/26 c\n12/18/26 stray\n",
       4,
       11,
       3,
       {}},
      {"a clock that jumped back: the recent days stay",
       "12/19/26 a\n12/22/26 b\n12/19/26 c\n12/21/26 d\n",
       2,
       11,
       2,
       {}},
      {"a line dated after today is no cut", "12/19/26 a\n12/25/26 ahead\n12/21/26 b\n", 2, 26, 1, {}},
      {"the log ends before the save date", "12/17/26 a\n12/18/26 b\n", 2, -1, 0, SearchEnd::Older},
      {"no line of today", "12/21/26 a\n", 0, -1, 0, SearchEnd::NotWritten},
      {"only lines after today", "12/19/26 a\n12/24/26 ahead\n", 2, -1, 0, SearchEnd::NotWritten},
      {"a number alone dates a line with its month", "12/21/26 a\n7 bytes\n12/20/26 b\n", 2, 0, 1, {}},
      {"a month and day take the year of the line before", "12/19/26 a\n12/20x\n", 2, 11, 0, {}},
      {"no real day is no cut", "12/19/26 a\n02/30/26 x\n12/21/26 b\n", 2, 22, 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome out = search_harness::plain_search(kDbridgeFamily, c.log, kToday, c.keep);
    ASSERT_EQ(out.cut.has_value(), c.cut >= 0);
    EXPECT_TRUE(out.any_dated);
    if (out.cut) {
      EXPECT_EQ(static_cast<long>(*out.cut), c.cut);
      EXPECT_EQ(out.recalculations, c.recalculations);
      EXPECT_EQ(out.found_save_date, shift_date(shift_date(kToday, c.keep), -c.recalculations));
    } else {
      EXPECT_EQ(out.ending->end, *c.end);
    }
  }
}

// In every family a stray line dated on the save date, written behind the
// recent days by a clock that jumped back, leaves the cut before them.
TEST(SaveDateRule, AClockThatJumpedBackCutsNoRecentDayInAnyFamily) {
  for (int family = 0; family < 4; ++family) {
    SCOPED_TRACE(family);
    std::string log;
    for (int day = 1; day <= 22; ++day) {
      if (day == 15) continue;
      log += dated_line(family, CalDate{static_cast<std::int16_t>(day), 12, 2026}, "day") + "\n";
    }
    const std::size_t recent = log.find(dated_line(family, CalDate{16, 12, 2026}, "day"));
    log += dated_line(family, CalDate{15, 12, 2026}, "stray") + "\n";
    const Outcome out = search_harness::plain_search(*kFamilies[family], log, kToday, 7);
    ASSERT_TRUE(out.cut.has_value());
    EXPECT_EQ(*out.cut, recent);
    EXPECT_EQ(out.recalculations, 1);
  }
}

// The two stops name the dates the classic search would have named.
TEST(SaveDateRule, WithoutACutEndsAsTheDayByDaySearchWould) {
  // The log's last date lies three days before the save date: Older, with
  // the save date as given (moved no day).
  {
    const Outcome out = search_harness::plain_search(kDbridgeFamily, "12/12/26 a\n", kToday, 7);
    ASSERT_TRUE(out.ending);
    EXPECT_EQ(out.ending->end, SearchEnd::Older);
    EXPECT_EQ(out.ending->save_date, (CalDate{15, 12, 2026}));
    EXPECT_EQ(out.ending->recalculations, 1);
  }
  // A D'Bridge line of an earlier year counts as this year's in that test:
  // the save date moves past it first.
  {
    const Outcome out = search_harness::plain_search(kDbridgeFamily, "12/17/25 a\n", kToday, 7);
    ASSERT_TRUE(out.ending);
    EXPECT_EQ(out.ending->end, SearchEnd::Older);
    EXPECT_EQ(out.ending->save_date, (CalDate{18, 12, 2026}));
    EXPECT_EQ(out.ending->recalculations, 4);
  }
  // Nothing up to today: NotWritten, with the first save date.
  {
    const Outcome out = search_harness::plain_search(kDbridgeFamily, "12/21/26 a\n12/23/26 b\n", kToday, 0);
    ASSERT_TRUE(out.ending);
    EXPECT_EQ(out.ending->end, SearchEnd::NotWritten);
    EXPECT_EQ(out.ending->save_date, kToday);
  }
}

TEST(SaveDateRule, ALogWithoutADateOfItsFormHasNoDatedLine) {
  const Outcome out = search_harness::plain_search(kFrontdoorFamily, "+ 21 Dec 10:00:00 BINK x\n", kToday, 7);
  EXPECT_FALSE(out.cut.has_value());
  EXPECT_FALSE(out.any_dated);
  EXPECT_TRUE(search_harness::plain_search(kBinkleyFamily, "+ 21 Dec 10:00:00 BINK x\n", kToday, 7).any_dated);
  // A day that no month has dates nothing either.
  EXPECT_FALSE(search_harness::plain_search(kBinkleyFamily, "+ 31 Feb 10:00:00 BINK x\n", kToday, 7).any_dated);
}

}  // namespace

}  // namespace logweed
