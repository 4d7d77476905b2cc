#include "trim/save_date_rule.h"

#include <gtest/gtest.h>

#include <optional>
#include <random>
#include <string>
#include <vector>

#include "calendar/calendar.h"
#include "trim/log_family.h"
#include "trim/save_date_harness.h"

namespace {

using search_harness::Outcome;

using FirstPass = std::optional<Find> (*)(SaveDateRule&, std::string_view, SearchSink&, std::mt19937&);

std::optional<Find> plain(SaveDateRule& rule, std::string_view text, SearchSink& sink, std::mt19937&) {
  return plain_first_pass(rule, text, sink);
}

// The fast feed, the log in pieces of up to 400 bytes, or now and then of
// any length.
std::optional<Find> fast(SaveDateRule& rule, std::string_view text, SearchSink& sink, std::mt19937& rng) {
  std::uniform_int_distribution<std::size_t> reach(1, rng() % 4 == 0 ? text.size() + 1 : 400);
  return search_harness::fast_first_pass(rule, text, sink, [&] { return reach(rng); });
}

Outcome search(FirstPass pass, const LogFamily& family, std::string_view text, const CalDate& today, int keep,
               bool archiving, std::mt19937& rng) {
  return search_harness::search(
      [&](SaveDateRule& rule, std::string_view log, SearchSink& sink) { return pass(rule, log, sink, rng); }, family,
      text, today, keep, archiving);
}

// The fast feed writes ahead a piece at a time: at a find in the first
// pass, the lines of the find's piece are not written ahead, which does
// not matter as they are taken back.
void expect_alike(const Outcome& fast, const Outcome& plain, const std::string& what) {
  SCOPED_TRACE(what);
  ASSERT_EQ(fast.first.has_value(), plain.first.has_value());
  EXPECT_EQ(fast.sink.shown, plain.sink.shown);
  EXPECT_EQ(fast.sink.miscounted, 0);
  EXPECT_EQ(plain.sink.miscounted, 0);
  EXPECT_EQ(fast.sink.unwhole, 0);
  EXPECT_EQ(plain.sink.unwhole, 0);
  EXPECT_EQ(fast.sink.archive, plain.sink.archive);
  EXPECT_EQ(fast.kept_from, plain.kept_from);
  if (plain.first) {
    EXPECT_EQ(fast.first->offset, plain.first->offset);
    EXPECT_EQ(fast.first->date, plain.first->date);
    EXPECT_EQ(plain.sink.ahead.compare(0, fast.sink.ahead.size(), fast.sink.ahead), 0);
  } else {
    EXPECT_EQ(fast.sink.ahead, plain.sink.ahead);
    EXPECT_EQ(fast.sink.ahead_end, plain.sink.ahead_end);
  }
  ASSERT_EQ(fast.ends, plain.ends);
  EXPECT_EQ(fast.save_date, plain.save_date);
  ASSERT_EQ(fast.found.has_value(), plain.found.has_value());
  if (plain.found) {
    EXPECT_EQ(fast.found->offset, plain.found->offset);
    EXPECT_EQ(fast.found->date, plain.found->date);
    EXPECT_EQ(fast.archive_bytes, plain.archive_bytes);
    EXPECT_EQ(fast.archive_exact, plain.archive_exact);
  }
}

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
    case 2:
      std::snprintf(out, sizeof out, "+ %02d %s 12:00:%02d BINK %s", d.day, month, d.day, text.c_str());
      break;
    default:
      std::snprintf(out, sizeof out, "----------  %d-%s-%d %s", d.day, month, d.year, text.c_str());
      break;
  }
  return out;
}

const LogFamily* const kFamilies[] = {&kDbridgeFamily, &kFrontdoorFamily, &kBinkleyFamily, &kEzycomFamily};

// A log of days around the save date, in order with now and then a day out
// of it and days left out; lines of a day in runs of alike lines, undated
// lines, lines cut short after a part of their date, CR, CR LF and 0x1A
// where they do not belong, long lines, and a last line with or without a
// line end.
std::string random_log(std::mt19937& rng, int family, int keep) {
  std::uniform_int_distribution<int> pct(0, 99);
  std::uniform_int_distribution<int> run_of(1, 40);
  const std::string junk[] = {"", "   ", "----------", "7 bytes", "  12:00  Dialing 2:240/1", "\r", "\x1A", "12/05x",
                              "----------  Wed", "----------  12-", "+ 31 Feb", "  * Sent FILE.ZIP"};
  std::string log;
  const bool crlf = pct(rng) < 50;
  const auto end_line = [&] {
    log += crlf || pct(rng) < 3 ? "\r\n" : "\n";
  };
  const int days = 2 + pct(rng) % 12;
  int back = keep + days / 2 + 2;  // days before today
  for (int k = 0; k < days; ++k) {
    back -= pct(rng) < 30 ? 2 : 1;
    int b = back;
    if (pct(rng) < 10) b += 1 + pct(rng) % 4;  // the clock jumped back
    const CalDate date = shift_date(kToday, std::max(b, 0));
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
        log += dated_line(family, date, pct(rng) < 50 ? "a\rb" : "a\x1A" "b");
      } else {
        log += dated_line(family, date, n % 3 == 0 ? "Session with 2:240/1" : "Session");
      }
      if (n + 1 < lines || k + 1 < days || pct(rng) < 70) end_line();
    }
  }
  return log;
}

TEST(SaveDateRule, TheFastFeedDecidesAsThePlainPass) {
  std::mt19937 rng(20261225);
  int seen[3] = {};  // finds in the first pass, finds after moving the save date, stops
  for (int round = 0; round < 2000; ++round) {
    const int family = round % 4;
    std::uniform_int_distribution<int> keep_days(0, 6);
    const int keep = keep_days(rng);
    const bool archiving = round % 3 != 0;
    const std::string log = random_log(rng, family, keep);
    const std::string what = "family " + std::to_string(family) + ", keep " + std::to_string(keep) +
                             (archiving ? ", archiving" : "") + ", log:\n" + log;
    const Outcome want = search(plain, *kFamilies[family], log, kToday, keep, archiving, rng);
    ++seen[want.first ? 0 : want.found ? 1 : 2];
    for (int split = 0; split < 3; ++split) {
      expect_alike(search(fast, *kFamilies[family], log, kToday, keep, archiving, rng), want, what);
      if (::testing::Test::HasFailure()) return;
    }
  }
  // The logs lead to every end a search can have.
  for (const int n : seen) EXPECT_GT(n, 100);
}

// The rule on small D'Bridge logs, today 12/22/26, the save date a number
// of days back, archiving on.
TEST(SaveDateRule, CutsAtTheFirstLineOfTheSaveDateOrOfTheNextDayThatHasLines) {
  struct Case {
    const char* name;
    const char* log;
    int keep;
    std::vector<PassEnd> ends;
    long found;  // where the cut is; -1 for none
    const char* archive;
    bool exact;  // the first pass archived every line before the cut
  };
  const Case cases[] = {
      {"on the save date", "12/19/26 a\n12/20/26 b\n12/20/26 c\n", 2, {}, 11, "12/19/26 a\n", true},
      {"undated lines belong to the date before", "--\n12/19/26 a\n x\n12/20/26 b\n", 2, {}, 17,
       "--\n12/19/26 a\n x\n", true},
      {"two days without lines", "12/17/26 a\n12/21/26 b\n12/22/26 c\n", 4, {PassEnd::Moved, PassEnd::Moved, PassEnd::Moved},
       11, "12/17/26 a\n", true},
      {"a day out of order is kept out of the archive", "12/19/26 a\n12/22/26 b\n12/19/26 c\n12/21/26 d\n", 2,
       {PassEnd::Moved}, 33, "12/19/26 a\n12/19/26 c\n", false},
      {"the log ends before the save date", "12/17/26 a\n12/18/26 b\n", 2, {PassEnd::Older}, -1,
       "12/17/26 a\n12/18/26 b\n", false},
      {"no line of today", "12/21/26 a\n", 0, {PassEnd::NotWritten}, -1, "12/21/26 a\n", false},
      {"a number alone dates a line with its month", "12/21/26 a\n7 bytes\n12/20/26 b\n", 2, {}, 19, "7 bytes\n",
       false},
      {"a month and day take the year of the line before", "12/19/26 a\n12/20x\n", 2, {}, 11, "12/19/26 a\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::mt19937 rng(1);
    for (const FirstPass pass : {plain, fast}) {
      const Outcome out = search(pass, kDbridgeFamily, c.log, kToday, c.keep, true, rng);
      EXPECT_EQ(out.ends, c.ends);
      ASSERT_EQ(out.found.has_value(), c.found >= 0);
      EXPECT_EQ(out.sink.archive, c.archive);
      if (!out.found) continue;
      EXPECT_EQ(static_cast<long>(out.found->offset), c.found);
      EXPECT_EQ(out.archive_exact, c.exact);
      // Behind the moved save date's first line the kept part was written
      // ahead from there already.
      if (!c.ends.empty() && c.exact) {
        EXPECT_EQ(out.kept_from, out.found->offset);
      }
    }
  }
}

}  // namespace
