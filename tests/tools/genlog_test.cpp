// The generator's logs read back the way the program reads them: every line
// dated on the day it was generated for, and days, sizes, line ends and the
// end byte as requested, with identical bytes for the same seed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "calendar/calendar.h"
#include "genlog_options.h"
#include "log_generator.h"
#include "logformat/date_scan.h"
#include "logformat/log_family.h"
#include "support/launcher.h"
#include "support/scratch.h"
#include "support/test_files.h"

namespace logweed {

namespace {

using genlog::Date;
using genlog::LineEnds;
using genlog::LogKind;
using genlog::Options;
using genlog::YearForm;

// Tests that loop over this list cover just the kinds named in it, so a new kind has to be added
// here to be checked by them.
constexpr LogKind kAllKinds[] = {LogKind::DB, LogKind::FD, LogKind::RA, LogKind::TS,
                                 LogKind::FM, LogKind::TI, LogKind::EZ, LogKind::BK};

// The common starting point: a 30-day span ending on 22 December 2026 with 5 days left out, so 25
// days have lines. GenlogProgram.WritesTheGeneratorsBytes repeats these numbers as command-line
// arguments, so a change here has to be made there as well.
Options options(LogKind kind, std::uint64_t size = 40 << 10) {
  Options o;
  o.kind = kind;
  o.days = 30;
  o.end = Date{2026, 12, 22};
  o.size = size;
  o.gaps = 5;
  o.seed = 11;
  o.long_lines_percent = 3;
  // These are the year forms parse_options falls back on for EZ and FD, as the GenlogOptions tests
  // check.
  o.year_form = kind == LogKind::EZ ? YearForm::Full : YearForm::Since1900;
  return o;
}

// Drains one generator piece by piece and joins the pieces. The chunk size must not show in the
// result, which the same-seed test checks by passing 1 and 4093. A caller that passes starts gets
// the day starts as they stand after the last fill, with offsets that count from the start of the
// joined log.
std::string generate(const Options& o, std::size_t chunk = 1 << 20, std::vector<genlog::DayStart>* starts = nullptr) {
  genlog::LogGenerator g(o);
  std::string all, piece;
  while (!g.done()) {
    piece.clear();
    g.fill(piece, chunk);
    all += piece;
  }
  if (starts) *starts = g.day_starts();
  return all;
}

// FD, RA, TS and FM all take the default branch, and so would a kind added later without a case of
// its own.
const LogFamily& family_of(LogKind kind) {
  switch (kind) {
    case LogKind::DB: return kDbridgeFamily;
    case LogKind::TI:
    case LogKind::BK: return kBinkleyFamily;
    case LogKind::EZ: return kEzycomFamily;
    default: return kFrontdoorFamily;
  }
}

// Tells the logs whose entry lines carry only a time, under a dated header, from those that date
// each line. Comparing the scan members makes this true for the four kinds of the default family;
// EZ has its own family and is named separately. DB, TI and BK give false.
bool dates_only_headers(LogKind kind) { return family_of(kind).scan == kFrontdoorFamily.scan || kind == LogKind::EZ; }

struct Line {
  // Counted in the raw log, line ends included, so it can be compared with DayStart::offset.
  std::uint64_t offset;
  std::string text;  // less its line end
};

// Splits at LF and drops one CR before it. "a\r\n\nb" gives "a" at 0, "" at 3 and "b" at 4. A log
// that ends in LF gets no extra empty line, while bytes after the last LF, such as a lone 0x1A,
// form a line of their own.
std::vector<Line> lines_of(const std::string& log) {
  std::vector<Line> lines;
  std::size_t at = 0;
  while (at < log.size()) {
    std::size_t end = log.find('\n', at);
    if (end == std::string::npos) end = log.size();
    std::string text = log.substr(at, end - at);
    if (!text.empty() && text.back() == '\r') text.pop_back();
    lines.push_back(Line{at, text});
    at = end + 1;
  }
  return lines;
}

// The time stamp of an entry line, as fixed-width text that sorts in time.
std::string time_of(LogKind kind, const std::string& line) {
  // A DB line starts with a date whose width depends on the year form, so the time is found after
  // the first space and taken as hh:mm. In "+ 22 Dec 14:12:40 BINK" the time starts at 9; with no
  // date in the line it starts at 2, after the mark and a space. The result sorts in time only
  // within one day.
  switch (kind) {
    case LogKind::DB: return line.substr(line.find(' ') + 1, 5);
    case LogKind::BK:
    case LogKind::TI: return line.substr(9, 8);
    default: return line.substr(2, 8);
  }
}

// Labels the options in failure messages. Both arrays are indexed by the enum's value, so their
// order has to follow the enumerators.
std::string print(const Options& o) {
  const char* forms[] = {"default", "1900", "2", "4"};
  const char* ends[] = {"crlf", "lf", "mixed"};
  return std::string(genlog::kind_code(o.kind)) + " years " + forms[static_cast<int>(o.year_form)] + " " +
         ends[static_cast<int>(o.line_ends)] + " seed " + std::to_string(o.seed);
}

CalDate cal(const Date& d) {
  return CalDate{static_cast<std::int16_t>(d.day), static_cast<std::int16_t>(d.month),
                 static_cast<std::int16_t>(d.year)};
}

// Reads the log line by line with the family's scanner, carrying the scanned
// date from line to line as the trim run does, and checks each line against
// the day whose part of the log it stands in.
void expect_every_line_dated_as_written(const Options& o) {
  SCOPED_TRACE(print(o));
  std::vector<genlog::DayStart> starts;
  const std::string log = generate(o, 1 << 20, &starts);
  const LogFamily& family = family_of(o.kind);
  // The end of the log stands in for today. A BK line such as "+ 22 Dec 14:12:40 BINK" names no
  // year, so the year can only come from this date.
  const CalDate today = cal(o.end);
  ScannedDate scanned;
  std::size_t day = 0;  // the part of the log the line stands in: starts[day - 1]
  std::string last_time;
  int headers = 0;
  for (const Line& line : lines_of(log)) {
    // A line at exactly a day's start offset already belongs to that day. Times are compared
    // within a day only, so the last one is forgotten whenever a new day begins.
    while (day < starts.size() && line.offset >= starts[day].offset) {
      ++day;
      last_time.clear();
    }
    const int fields = family.scan(line.text, scanned);
    const bool header = line.text.rfind("----------", 0) == 0;
    // The continue also keeps starts[day - 1] below from being read with day at 0.
    if (day == 0) {
      // Only the empty line that opens the first header stands before it.
      EXPECT_TRUE(line.text.empty()) << line.text;
      EXPECT_LT(fields, 1) << line.text;
      continue;
    }
    const CalDate want = cal(starts[day - 1].date);
    if (dates_only_headers(o.kind)) {
      if (header) {
        ++headers;
        EXPECT_EQ(fields, family.full_fields) << line.text;
      } else {
        EXPECT_LT(fields, 1) << line.text;
      }
    } else {
      ASSERT_EQ(fields, family.full_fields) << line.text;
    }
    // In a log with dated headers, an entry line scans to less than 1 field, yet it must still get
    // the header's day. That works because scanned lives outside the loop and keeps what the
    // header put in it.
    const CalDate got = family.line_date(scanned, today);
    ASSERT_TRUE(got == want) << line.text << " reads as " << got.day << "." << got.month << "." << got.year
                             << ", written for " << want.day << "." << want.month << "." << want.year;
    // An empty line is too short for the fixed positions in time_of, where substr would throw, and
    // a header has no entry time.
    if (!line.text.empty() && !header) {
      const std::string t = time_of(o.kind, line.text);
      // Equal times are allowed, since several entries may fall in the same second, or the same
      // minute in a DB log.
      EXPECT_LE(last_time, t) << "time going back: " << line.text;
      last_time = t;
    }
  }
  // Catches a day whose start lies beyond the last line, which the loop would never have reached.
  EXPECT_EQ(day, starts.size());
  if (dates_only_headers(o.kind)) {
    // A day may have more than one header, but not fewer than one on average.
    EXPECT_GE(headers, static_cast<int>(starts.size()));
  }
}

TEST(Genlog, EveryLineScansAsTheDayItWasWrittenFor) {
  for (LogKind kind : kAllKinds) {
    for (LineEnds ends : {LineEnds::CrLf, LineEnds::Lf, LineEnds::Mixed}) {
      Options o = options(kind);
      o.line_ends = ends;
      expect_every_line_dated_as_written(o);
    }
  }
}

// Each year form the mailers wrote reads back as the same year, across a
// year end and the turn of the century.
TEST(Genlog, EveryYearFormReadsBackAsTheYearWritten) {
  // With 20 days, the first span runs from 22 December 2025 and the second from 27 December 1999.
  // The second takes the year from 99 to 100 when counted from 1900, and from 99 to 00 in two
  // digits.
  const Date ends[] = {{2026, 1, 10}, {2000, 1, 15}, {1999, 12, 31}, {1993, 6, 7}};
  for (LogKind kind : {LogKind::DB, LogKind::FD, LogKind::EZ, LogKind::BK}) {
    for (YearForm form : {YearForm::Since1900, YearForm::TwoDigits, YearForm::Full}) {
      for (const Date& end : ends) {
        Options o = options(kind, 8 << 10);
        o.year_form = form;
        o.end = end;
        o.days = 20;
        o.gaps = 3;
        expect_every_line_dated_as_written(o);
      }
    }
  }
}

TEST(Genlog, HeadersAndDatesWriteTheYearInTheFormAsked) {
  struct Case {
    LogKind kind;
    YearForm form;
    const char* first_dated;  // the start of the first dated line
  };
  const Case cases[] = {
      {LogKind::DB, YearForm::Since1900, "12/20/126 "},
      {LogKind::DB, YearForm::TwoDigits, "12/20/26 "},
      {LogKind::DB, YearForm::Full, "12/20/2026 "},
      {LogKind::FD, YearForm::Since1900, "----------  Sun 20 Dec 126, FrontDoor"},
      {LogKind::RA, YearForm::TwoDigits, "----------  Sun 20 Dec 26, RemoteAccess"},
      {LogKind::TS, YearForm::Full, "----------  Sun 20 Dec 2026, TosScan"},
      {LogKind::FM, YearForm::Since1900, "----------  Sun 20 Dec 126, FileMgr"},
      {LogKind::EZ, YearForm::Full, "----------  20-Dec-2026, EzyCom"},
      {LogKind::EZ, YearForm::TwoDigits, "----------  20-Dec-26, EzyCom"},
  };
  for (const Case& c : cases) {
    Options o = options(c.kind, 2 << 10);
    // Three days without gaps, ending on 22 December, make 20 December 2026 the first day, which
    // is the date in all the expected strings.
    o.days = 3;
    o.gaps = 0;
    o.year_form = c.form;
    const std::vector<Line> lines = lines_of(generate(o));
    // Skips the empty line that may open the first header. The rfind with position 0 below then
    // matches only at the start of the line.
    const auto first = std::find_if(lines.begin(), lines.end(), [](const Line& l) { return !l.text.empty(); });
    ASSERT_NE(first, lines.end());
    EXPECT_EQ(first->text.rfind(c.first_dated, 0), 0u) << first->text << " for " << c.first_dated;
  }
}

// Checks the marks both ways: no line may start with a mark outside the set, and each mark of the
// set has to turn up at least once. The log is 200 KiB rather than the usual 40 so that the rarer
// marks have room to appear.
TEST(Genlog, MarksAndTagsAreThoseOfEachForm) {
  struct Case {
    LogKind kind;
    std::string marks;  // every mark the form's lines may start with
    std::string tag;    // what follows the time, where the form has one
  };
  const Case cases[] = {{LogKind::BK, "+:#*!~= ", " BINK "},
                        {LogKind::TI, " ", " TICK "},
                        {LogKind::FD, "+: ", ""},
                        {LogKind::EZ, ">", ""}};
  for (const Case& c : cases) {
    SCOPED_TRACE(genlog::kind_code(c.kind));
    std::string seen;
    for (const Line& l : lines_of(generate(options(c.kind, 200 << 10)))) {
      if (l.text.empty() || l.text.rfind("----------", 0) == 0) continue;
      ASSERT_NE(c.marks.find(l.text[0]), std::string::npos) << l.text;
      if (seen.find(l.text[0]) == std::string::npos) seen += l.text[0];
      ASSERT_EQ(l.text[1], ' ') << l.text;
      if (!c.tag.empty()) {
        // Mark, date and time fill the first 17 characters, as in "+ 22 Dec 14:12:40", so the tag
        // with its spaces starts at 17.
        EXPECT_EQ(l.text.substr(17, 6), c.tag) << l.text;
      }
    }
    // seen holds no mark twice and none from outside the set, so equal sizes mean equal sets.
    EXPECT_EQ(seen.size(), c.marks.size()) << "marks seen: '" << seen << "'";
  }
}

TEST(Genlog, TheDaysWithLinesAreTheSpanLessTheGaps) {
  struct Case {
    int days, gaps;
  };
  // The first and last day of the span must have lines, so 28 gaps in 30 days is the most that
  // fits and leaves just those two days.
  for (const Case c : {Case{1, 0}, Case{2, 0}, Case{30, 0}, Case{30, 28}, Case{200, 50}}) {
    for (LogKind kind : {LogKind::DB, LogKind::FD, LogKind::BK}) {
      Options o = options(kind, 64 << 10);
      o.days = c.days;
      o.gaps = c.gaps;
      SCOPED_TRACE(print(o) + " days " + std::to_string(c.days) + " gaps " + std::to_string(c.gaps));
      genlog::LogGenerator g(o);
      // The text is kept between fills here, so the limit passed grows with it, unlike in
      // generate(), which empties its piece and passes the same limit each time.
      std::string all;
      while (!g.done()) g.fill(all, all.size() + (1 << 20));
      const auto& starts = g.day_starts();
      // These have to be assertions that stop the test, because the checks below read front(),
      // back() and both lists by the same index.
      ASSERT_EQ(starts.size(), static_cast<std::size_t>(c.days - c.gaps));
      ASSERT_EQ(g.days_with_lines().size(), starts.size());
      EXPECT_TRUE(starts.back().date == o.end);
      // The span counts both its ends, so 30 days lie 29 apart.
      EXPECT_EQ(genlog::days_from_civil(o.end) - genlog::days_from_civil(starts.front().date), c.days - 1);
      for (std::size_t i = 0; i < starts.size(); ++i) {
        EXPECT_TRUE(starts[i].date == g.days_with_lines()[i]);
        if (i > 0) {
          EXPECT_LT(starts[i - 1].offset, starts[i].offset);
        }
        if (i > 0) {
          EXPECT_LT(genlog::days_from_civil(starts[i - 1].date), genlog::days_from_civil(starts[i].date));
        }
      }
    }
  }
  // Different seeds leave different days out.
  Options a = options(LogKind::BK), b = a;
  b.seed = a.seed + 1;
  // Neither generator is filled before the comparison: the days with lines are already settled
  // once it is constructed.
  genlog::LogGenerator ga(a), gb(b);
  EXPECT_NE(ga.days_with_lines(), gb.days_with_lines());
}

TEST(Genlog, SizeComesOutWithinOneLineOfTheTarget) {
  for (LogKind kind : kAllKinds) {
    for (std::uint64_t size : {std::uint64_t{10} << 10, std::uint64_t{1} << 20, std::uint64_t{3} << 20}) {
      for (bool ctrl_z : {false, true}) {
        Options o = options(kind, size);
        o.ctrl_z = ctrl_z;
        SCOPED_TRACE(print(o) + " size " + std::to_string(size));
        const std::string log = generate(o);
        std::size_t longest = 0;
        // The 2 allows for CR LF, the longer line end. If the longest line takes 100 bytes, a
        // target of 10240 may come out as 10240 to 10339 bytes.
        for (const Line& l : lines_of(log)) longest = std::max(longest, l.text.size() + 2);
        EXPECT_GE(log.size(), size);
        EXPECT_LT(log.size(), size + longest);
      }
    }
  }
  // A size too small for the days still gives every day a line.
  Options o = options(LogKind::BK, 10);
  // Without gaps all 30 days need a line. BK logs have no headers, so the line count equals the
  // day count, and the 10 bytes asked for are far exceeded.
  o.gaps = 0;
  std::vector<genlog::DayStart> starts;
  const std::string log = generate(o, 1 << 20, &starts);
  EXPECT_EQ(lines_of(log).size(), 30u);
  EXPECT_EQ(starts.size(), 30u);
}

TEST(Genlog, LineEndsAreAsAsked) {
  for (LogKind kind : {LogKind::DB, LogKind::EZ, LogKind::BK}) {
    for (LineEnds ends : {LineEnds::CrLf, LineEnds::Lf, LineEnds::Mixed}) {
      Options o = options(kind);
      o.line_ends = ends;
      SCOPED_TRACE(print(o));
      const std::string log = generate(o);
      std::size_t lf = 0, crlf = 0, lone_cr = 0;
      for (std::size_t i = 0; i < log.size(); ++i) {
        // The conditional picks which counter to raise: an LF straight after a CR counts as crlf,
        // any other as lf.
        if (log[i] == '\n') (i > 0 && log[i - 1] == '\r' ? crlf : lf)++;
        // A CR as the very last byte counts as lone too, and is tested first so that log[i + 1] is
        // not read past the end.
        if (log[i] == '\r' && (i + 1 == log.size() || log[i + 1] != '\n')) ++lone_cr;
      }
      EXPECT_EQ(lone_cr, 0u);
      ASSERT_EQ(log.back(), '\n');
      const std::size_t lines = lf + crlf;
      // Enough lines for the shares checked below to mean something.
      ASSERT_GT(lines, 300u);
      if (ends == LineEnds::CrLf) {
        EXPECT_EQ(lf, 0u);
      }
      if (ends == LineEnds::Lf) {
        EXPECT_EQ(crlf, 0u);
      }
      if (ends == LineEnds::Mixed) {
        // An even mix would give about half of each; a third leaves room for chance. Of 600 lines,
        // more than 200 must be of each sort.
        EXPECT_GT(lf, lines / 3);
        EXPECT_GT(crlf, lines / 3);
      }
    }
  }
}

TEST(Genlog, AnEndByteOnlyWhenAskedAndOnlyAtTheEnd) {
  for (LogKind kind : kAllKinds) {
    for (bool ctrl_z : {false, true}) {
      Options o = options(kind, 8 << 10);
      o.ctrl_z = ctrl_z;
      const std::string log = generate(o);
      // One such byte in the whole log, together with the check that it is the last byte, rules
      // out a stray one among the lines.
      EXPECT_EQ(std::count(log.begin(), log.end(), '\x1A'), ctrl_z ? 1 : 0) << print(o);
      EXPECT_EQ(log.back(), ctrl_z ? '\x1A' : '\n') << print(o);
    }
  }
}

TEST(Genlog, LongLinesMakeThePercentageAsked) {
  for (double percent : {0.0, 2.0, 20.0}) {
    Options o = options(LogKind::BK, 4 << 20);
    o.long_lines_percent = percent;
    std::size_t lines = 0, long_ones = 0, longest = 0;
    for (const Line& l : lines_of(generate(o))) {
      ++lines;
      // The test takes any line over 200 characters as a long one, so ordinary BK lines have to
      // stay at or below that length. At 0 percent even a few longer ones would fail it.
      if (l.text.size() > 200) ++long_ones;
      longest = std::max(longest, l.text.size());
    }
    const double got = 100.0 * static_cast<double>(long_ones) / static_cast<double>(lines);
    // The tolerance is a quarter of the percentage plus 0.01: 2 percent may come out between 1.49
    // and 2.51, 20 percent between 14.99 and 25.01. The fixed part keeps the tolerance above zero
    // when 0 is asked.
    EXPECT_NEAR(got, percent, percent * 0.25 + 0.01) << percent << "% asked";
    if (percent > 0) {
      EXPECT_LE(longest, 3000u + 30u);
    }
  }
}

TEST(Genlog, TheSameSeedGivesTheSameBytesInPiecesOfAnySize) {
  for (LogKind kind : kAllKinds) {
    Options o = options(kind, 200 << 10);
    // Mixed line ends and the end byte are switched on so that they too must come out the same
    // however the log is cut into pieces.
    o.line_ends = LineEnds::Mixed;
    o.ctrl_z = true;
    const std::string whole = generate(o);
    EXPECT_EQ(generate(o, 1), whole) << print(o);
    EXPECT_EQ(generate(o, 4093), whole) << print(o);
    Options other = o;
    other.seed = o.seed + 1;
    EXPECT_NE(generate(other), whole) << print(o);
  }
}

TEST(GenlogOptions, ReadsTheCommandLineOfTheTestsAndBenchmarks) {
  // Differs from the --end given below, so the first parse shows that the argument wins and the
  // second that today is used without it.
  const Date today{2026, 12, 25};
  const genlog::ParseResult r =
      genlog::parse_options({"--type", "FD", "--days", "40", "--end", "2026-12-20", "--size", "120k", "--gaps", "12",
                             "--long-lines", "2.5", "--seed", "7", "--mixed", "--ctrlz", "-o", "out.log"},
                            today);
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.options.kind, LogKind::FD);
  EXPECT_EQ(r.options.days, 40);
  EXPECT_TRUE(r.options.end == (Date{2026, 12, 20}));
  EXPECT_EQ(r.options.size, 120u << 10);
  EXPECT_EQ(r.options.gaps, 12);
  EXPECT_EQ(r.options.long_lines_percent, 2.5);
  EXPECT_EQ(r.options.seed, 7u);
  EXPECT_EQ(r.options.line_ends, LineEnds::Mixed);
  EXPECT_TRUE(r.options.ctrl_z);
  EXPECT_EQ(r.options.output, "out.log");
  EXPECT_EQ(r.options.year_form, YearForm::Since1900);

  // The second parse covers the --name=value spelling and the values used for options left out.
  // Unlike FD above, EZ gets the full year when --years is not given.
  const genlog::ParseResult d = genlog::parse_options({"--type=EZ", "--size=1G"}, today);
  ASSERT_EQ(d.error, "");
  EXPECT_TRUE(d.options.end == today);
  EXPECT_EQ(d.options.size, 1u << 30);
  EXPECT_EQ(d.options.days, 30);
  EXPECT_EQ(d.options.line_ends, LineEnds::CrLf);
  EXPECT_EQ(d.options.year_form, YearForm::Full);
  EXPECT_TRUE(genlog::parse_options({"-h"}, today).help);
}

TEST(GenlogOptions, RefusesWhatItCannotMake) {
  // Some of these fail only in combination. 9 gaps in 10 days would leave one day where both ends
  // of the span need lines, and 2 days ending on 1 January 1900 would begin in 1899. The empty
  // list fails because no type is named.
  const std::vector<std::vector<std::string>> bad = {
      {},
      {"--type", "XX"},
      {"--type", "BK", "--days", "0"},
      {"--type", "BK", "--days", "ten"},
      {"--type", "BK", "--end", "2026-02-30"},
      {"--type", "BK", "--end", "22.12.2026"},
      {"--type", "BK", "--size", "12X"},
      {"--type", "BK", "--size"},
      {"--type", "BK", "--days", "10", "--gaps", "9"},
      {"--type", "BK", "--long-lines", "101"},
      {"--type", "BK", "--crlf", "--lf"},
      {"--type", "BK", "--years", "3"},
      {"--type", "BK", "--end", "1900-01-01", "--days", "2"},
      {"--type", "BK", "--frobnicate"},
  };
  for (const auto& args : bad) {
    std::string shown;
    for (const auto& a : args) shown += a + " ";
    EXPECT_NE(genlog::parse_options(args, Date{2026, 12, 25}).error, "") << shown;
  }
}

TEST(GenlogOptions, CalendarDaysRoundTripAndKnowTheLeapYears) {
  EXPECT_EQ(genlog::days_from_civil(Date{1970, 1, 1}), 0);
  // 2000 is divisible by 400 and has a 29 February, so two days lie between the dates; 1900 is not
  // and has none, so only one does.
  EXPECT_EQ(genlog::days_from_civil(Date{2000, 3, 1}) - genlog::days_from_civil(Date{2000, 2, 28}), 2);
  EXPECT_EQ(genlog::days_from_civil(Date{1900, 3, 1}) - genlog::days_from_civil(Date{1900, 2, 28}), 1);
  // Runs from 1887 to 2134, so negative day numbers, before 1970, are covered as well.
  for (std::int64_t d = -30000; d < 60000; d += 7) EXPECT_EQ(genlog::days_from_civil(genlog::civil_from_days(d)), d);
  EXPECT_FALSE(genlog::is_valid_date(Date{2100, 2, 29}));
  EXPECT_TRUE(genlog::is_valid_date(Date{2024, 2, 29}));
}

// The generator's calendar and the program's count the same days, so a log
// made for a date past 2100 is read back on the days it was made for.
TEST(GenlogOptions, CalendarAgreesWithTheProgramsDayNumbers) {
  const std::int64_t first = genlog::days_from_civil(Date{1900, 1, 1});
  const std::int64_t last = genlog::days_from_civil(Date{2400, 12, 31});
  // The two calendars may count from different days. Their difference on 1 January 1900 is taken
  // off every later comparison, so only a drift between them counts as a mismatch.
  const std::int64_t offset = day_serial(1, 1, 1900) - first;
  int mismatches = 0;
  // Stops after five mismatches, because one wrong leap day would shift every day after it and
  // flood the output.
  for (std::int64_t d = first; d <= last && mismatches < 5; ++d) {
    const Date date = genlog::civil_from_days(d);
    if (day_serial(date.day, date.month, date.year) - offset != d) {
      ADD_FAILURE() << date.year << '-' << date.month << '-' << date.day;
      ++mismatches;
    }
  }
  // The century years are where the leap rule is easiest to get wrong: of these only 2000 and 2400
  // have a 29 February.
  for (const int year : {1900, 2000, 2100, 2200, 2300, 2400}) {
    EXPECT_EQ(genlog::is_valid_date(Date{year, 2, 29}), is_real_date(29, 2, year)) << year;
  }
}

// The program writes what the generator makes, to a file and to standard
// output alike.
TEST(GenlogProgram, WritesTheGeneratorsBytes) {
  Options o = options(LogKind::TS, 3 << 20);
  o.ctrl_z = true;
  o.line_ends = LineEnds::Lf;
  const std::string want = generate(o);
  const test_support::Scratch scratch;
  const std::string file = scratch.path("genlog-program.log");
  // Has to spell out the same options as o above: 3M is 3 << 20, and days, end, gaps, seed and
  // long lines are those of options(). The year form is left to the program's default.
  const std::vector<std::string> args = {"--type",       "TS", "--days", "30",     "--end",  "2026-12-22",
                                         "--size",       "3M", "--gaps", "5",      "--seed", "11",
                                         "--long-lines", "3",  "--lf",   "--ctrlz"};
  const auto genlog = [&](std::vector<std::string> more) {
    std::vector<std::string> argv = {LOGWEED_GENLOG};
    argv.insert(argv.end(), more.begin(), more.end());
    return test_support::run(test_support::tool(scratch.dir(), argv));
  };
  std::vector<std::string> to_file = args;
  to_file.insert(to_file.end(), {"-o", file});
  ASSERT_EQ(genlog(to_file).exit_code, 0);
  // Comparing inside EXPECT_TRUE keeps a failure from printing two logs of 3 MiB.
  EXPECT_TRUE(test_support::slurp(file) == want);
  const test_support::Result to_output = genlog(args);
  ASSERT_EQ(to_output.exit_code, 0);
  EXPECT_TRUE(to_output.out == want);
  // A refused option has to show in the exit code, not only in a message.
  EXPECT_NE(genlog({"--type", "QQ"}).exit_code, 0);
}

}  // namespace

}  // namespace logweed
