// The FrontDoor, BinkleyTerm and EzyCom families trimmed end to end.
#include <gtest/gtest.h>

#include "support/launcher.h"
#include "support/log_text.h"
#include "support/scratch.h"
#include "support/site.h"

namespace logweed {

namespace {

using logweed::test_support::configure_packer;
using logweed::test_support::crlf;
using logweed::test_support::launch;
using logweed::test_support::Result;
using logweed::test_support::run;
using logweed::test_support::Scratch;
using logweed::test_support::without_memory_figures;
using Lines = std::vector<std::string>;

// Taking a by value lets the shared constant lists be joined without changing them, since only the
// copy grows.
Lines operator+(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// What one run leaves for a test to check. The texts are held by value because the directory they
// were read from belongs to the call of trim that made it.
struct Trimmed {
  Result result;
  std::string log;
  std::string archive;
};

// Trims a log of these lines on 22 December 2026 at noon, archiving on.
Trimmed trim(const Lines& lines, const std::string& type, const std::string& days = "7",
             const std::string& when = "2026-12-22 12:00:00", const std::string& archive = "") {
  // A Scratch for each call keeps runs apart, so looping over types or headers cannot mix one
  // case's log or archive with another's.
  Scratch s;
  configure_packer(s);
  s.write("the.log", crlf(lines));
  Trimmed t;
  t.result = run(launch(s.dir(), {"/a", days, "the.log", type}, when));
  // The memory figures differ between machines, so they are masked here. That is why the expected
  // entries read "# bytes desired, # bytes available".
  t.log = without_memory_figures(s.read("the.log"));
  // The default archive name is day, month and years since 1900, then the type: 22 December 2026
  // with FD gives 2212126.FD. It fits only the default time, so a test that passes another when
  // must pass the archive name too.
  t.archive = s.read(archive.empty() ? "2212126." + type : archive);
  // rfind with position 0 can match only at the start of the name, so it returns 0 just for names
  // beginning with TMP. Every trim in these tests is checked this way, stops included.
  for (const auto& n : s.listing()) EXPECT_NE(n.rfind("TMP", 0), 0u) << "left behind: " << n;
  return t;
}

// The result line expected for cutting log down to kept. Both sizes count the line ends, and kept
// must not include the run's own entries. The division drops the fraction: for kFdOld + kFdKept,
// 241 bytes become 157, so 84 are saved and 8400 / 241 gives 34%. The log must not be empty, or
// the division is by zero.
std::string saved_text(const Lines& log, const Lines& kept) {
  const long long before = static_cast<long long>(crlf(log).size());
  const long long saved = before - static_cast<long long>(crlf(kept).size());
  return "Log trimming saved " + std::to_string(saved) + " bytes, " + std::to_string(saved * 100 / before) + "%";
}

// --- FrontDoor family.

const Lines kFdOld = {"", "----------  Sun 13 Dec 126, FrontDoor 2.26", "+ 10:00:00  Old a", "  10:00:01  Old b"};
// With the default 7 days the save date is 15 December, 22 less 7, so the cut falls on this first
// header. The empty line further down lies inside the kept part and must survive.
const Lines kFdKept = {
    "----------  Tue 15 Dec 126, FrontDoor 2.26", "+ 00:01:00  First kept", ": 08:00:00  Second kept", "",
    "----------  Tue 22 Dec 126, FrontDoor 2.26", "+ 09:00:00  Last"};

// The entries a run appends below the kept lines, opened by an empty line. The date, the noon time
// and "Trim 7 days" are fixed text, so this fits only runs that use the defaults of trim.
Lines fd_entries(const std::string& name, const std::string& result) {
  return {"", "----------  Tue 22 Dec 126, LOGWEED v1.3; " + name + " log trimming mode",
          "& 12:00:00  Modes: Trim 7 days, archiving", "& 12:00:00  Memory: # bytes desired, # bytes available",
          "& 12:00:00  " + result};
}

// The four types share one header form and one cut. Only the name in the appended header and the
// archive's extension differ between them.
TEST(TrimFrontdoor, KeepsFromTheSaveDatesHeaderForEveryType) {
  const struct {
    const char* type;
    const char* name;
  } types[] = {{"FD", "FrontDoor"}, {"RA", "RemoteAccess"}, {"TS", "TosScan"}, {"FM", "FileMgr"}};
  for (const auto& t : types) {
    const Trimmed r = trim(kFdOld + kFdKept, t.type);
    ASSERT_EQ(r.result.exit_code, 0) << t.type << r.result.err;
    EXPECT_EQ(r.log, crlf(kFdKept + fd_entries(t.name, saved_text(kFdOld + kFdKept, kFdKept)))) << t.type;
    EXPECT_EQ(r.archive, crlf(kFdOld)) << t.type;  // the empty line before the header belongs to the day before
  }
}

// Each header is put first after the old lines. If it matches 15 December the cut falls on it; if
// not, the search passes over it and the cut falls on the header of the 16th.
TEST(TrimFrontdoor, HeaderFormsThatMatchAndThatDoNot) {
  const struct {
    const char* header;
    bool matches;
  } cases[] = {
      {"----------  Sat 15 Dec 126, the weekday is not compared", true},
      {"----------  Tue 15 Dec 26, two-digit year of a mended mailer", true},
      {"----------  Tue 15 Dec 2026, year in full", true},
      {"----------Tue 15 Dec 126, no blanks after the dashes", true},
      {"----------  Tue 15 DEC 126, month in capitals", false},
      {"----------  Tue 15 Dec 125, a year earlier", false},
  };
  // The header of 16 December gives the search a later day to settle on, so a header that fails to
  // match still ends in a trimmed log and not in a stop.
  const Lines after = {"+ 00:01:00  under the header", "----------  Wed 16 Dec 126, next day", "+ 00:02:00  x"};
  for (const auto& c : cases) {
    const Lines kept = Lines{c.header} + after;
    const Trimmed r = trim(kFdOld + kept, "FD");
    ASSERT_EQ(r.result.exit_code, 0) << c.header << r.result.out;
    // Skipping one element drops "under the header", which goes out of the log together with its
    // unmatched header.
    const std::string want_start = crlf(c.matches ? kept : Lines(after.begin() + 1, after.end()));
    // Only the beginning is compared, as the run's own entries follow the kept lines.
    EXPECT_EQ(r.log.substr(0, want_start.size()), want_start) << c.header;
  }
}

// A log with nothing from the save date on stops the run with a message, exit code 0 and the log
// unchanged, without even the usual entries. The wording depends on the days kept.
TEST(TrimFrontdoor, StopTexts) {
  {
    const Trimmed r = trim(kFdOld, "FD");
    EXPECT_EQ(r.result.exit_code, 0);
    EXPECT_EQ(r.result.out,
              "You are trying to trim your log from 15 Dec 2026 when the last time it\n"
              "was written to was 13 Dec 2026.\n")
        << r.result.out;
    EXPECT_EQ(r.log, crlf(kFdOld));
    EXPECT_EQ(r.archive, "") << "a stop leaves no archive file";
  }
  {
    const Lines log = kFdOld + Lines{"----------  Mon 21 Dec 126, yesterday", "+ 10:00:00  x"};
    // Keeping 0 days makes today the save date, so a log last written yesterday already has
    // nothing to keep. The message then gives today as 22/12/126, not the date of the last header.
    const Trimmed r = trim(log, "FD", "0");
    EXPECT_EQ(r.result.out,
              "Error: Sorry, but it appears that your log file has not been written to\n"
              "since 22/12/126.  Because of this I cannot do anything with your log file.\n")
        << r.result.out;
    EXPECT_EQ(r.log, crlf(log));
  }
}

// --- BinkleyTerm family.

const Lines kBkOld = {"+ 13 Dec 10:00:00 BINK Old a", "  14 Dec 10:00:00 BINK Old b", ""};
// These lines carry no year. The empty line that ends kBkOld stands above the first line of 15
// December, so it is expected in the archive.
const Lines kBkKept = {"+ 15 Dec 00:01:00 BINK First kept", ": 15 Dec 00:01:01 BINK Second", "",
                       "+ 22 Dec 09:00:00 BINK Last"};

// BK and TI cut the same log at the same place but write their own entries: BK marks them with #
// and signs LWEED, TI starts them with blanks and signs LOGWEED.
TEST(TrimBinkley, KeepsFromTheFirstLineOfTheSaveDateInBothEntryForms) {
  const Trimmed bk = trim(kBkOld + kBkKept, "BK");
  ASSERT_EQ(bk.result.exit_code, 0) << bk.result.err;
  EXPECT_EQ(bk.log, crlf(kBkKept + Lines{"", "# 22 Dec 12:00:00 LWEED Version 1.3; processing log file ...",
                                         "# 22 Dec 12:00:00 LWEED Modes: Trim 7 days, archiving",
                                         "# 22 Dec 12:00:00 LWEED Memory: # bytes desired, # bytes available",
                                         "# 22 Dec 12:00:00 LWEED " + saved_text(kBkOld + kBkKept, kBkKept)}));
  EXPECT_EQ(bk.archive, crlf(kBkOld));
  const Trimmed ti = trim(kBkOld + kBkKept, "TI");
  ASSERT_EQ(ti.result.exit_code, 0);
  EXPECT_EQ(ti.log, crlf(kBkKept + Lines{"", "  22 Dec 12:00:00 LOGWEED Version 1.3; processing log file ...",
                                         "  22 Dec 12:00:00 LOGWEED Modes: Trim 7 days, archiving",
                                         "  22 Dec 12:00:00 LOGWEED Memory: # bytes desired, # bytes available",
                                         "  22 Dec 12:00:00 LOGWEED " + saved_text(kBkOld + kBkKept, kBkKept)}));
}

// No line is dated 15 December, the save date, so the cut moves on to the next day that has one,
// the 18th. The bracketed number after the time does not keep a line from being read as dated.
TEST(TrimBinkley, RecalculatesAndKeepsBinkdLines) {
  const Lines old = {"  10 Dec 16:48:43 [59987] BEGIN, binkd/1.1a", "+ 12 Dec 16:48:43 [40423] call to 2:5000/44"};
  const Lines kept = {"  18 Dec 16:48:43 [59987] BEGIN, binkd/1.1a", "? 18 Dec 16:48:44 [40423] unable to connect"};
  const Trimmed r = trim(old + kept, "BK");
  ASSERT_EQ(r.result.exit_code, 0);
  EXPECT_EQ(r.log.substr(0, crlf(kept).size()), crlf(kept));
  EXPECT_EQ(r.archive, crlf(old));
}

TEST(TrimBinkley, ALogRunningOverTheYearEndLosesNothingToTheArchive) {
  // 8 January 2027, keeping 5 days: the save date is 3 January; the
  // December lines above it are older, not later, and go to the archive.
  const Lines old = {"+ 28 Dec 10:00:00 BINK December", "+ 31 Dec 23:59:00 BINK Year end",
                     "+ 02 Jan 00:00:01 BINK January"};
  const Lines kept = {"+ 03 Jan 10:00:00 BINK Kept", "+ 08 Jan 09:00:00 BINK Today"};
  // The clock is moved here, so the archive name must be given: 08, 01, and 127 for 2027.
  const Trimmed r = trim(old + kept, "BK", "5", "2027-01-08 12:00:00", "0801127.BK");
  ASSERT_EQ(r.result.exit_code, 0);
  EXPECT_EQ(r.archive, crlf(old));
  EXPECT_EQ(r.log.substr(0, crlf(kept).size()), crlf(kept));
}

// Two undated lines open the log with no dated line above them. They must neither start the kept
// part nor stop the search, and they leave with the line of 14 December.
TEST(TrimBinkley, LinesThatAreNotDatedBelongToTheLineAbove) {
  const Lines log = {"07 Dec 10:00:00 the day comes first: not dated", "x", "+ 14 Dec 10:00:00 BINK dated",
                     "+ 15 Dec 10:00:00 BINK kept"};
  const Trimmed r = trim(log, "BK");
  ASSERT_EQ(r.result.exit_code, 0);
  EXPECT_EQ(r.archive, crlf(Lines(log.begin(), log.begin() + 3)));
}

// The log ends in an empty line, so the date named has to come from the last dated line, 14
// December. Unlike the FrontDoor texts, these give no year, and with 0 days kept they name that
// last date instead of today.
TEST(TrimBinkley, StopTextsNameTheLastLinesDate) {
  {
    const Trimmed r = trim(kBkOld, "BK");
    EXPECT_EQ(r.result.out,
              "You are trying to trim your log from 15 Dec when the last time it\n"
              "was written to was 14 Dec.\n")
        << r.result.out;
    EXPECT_EQ(r.log, crlf(kBkOld));
  }
  {
    const Trimmed r = trim(kBkOld, "BK", "0");
    EXPECT_EQ(r.result.out,
              "Error: Sorry, but it appears that your log file has not been written to\n"
              "since 14 Dec.  Because of this I cannot do anything with your log file.\n")
        << r.result.out;
  }
}

// Keeping 400 days: the save date lies in November 2025, and a line's day
// and month are taken in the year that puts them on or before today, so
// January's lines are this year's and within the days kept.
TEST(TrimBinkley, KeepingMoreThanAYearKeepsEveryLineOfTheYear) {
  const Lines log = {"+ 05 Jan 10:00:00 BINK x", "+ 10 Jan 10:00:00 BINK y"};
  // 400 days before 22 December 2026 is 17 November 2025, so both January lines fall after the
  // save date.
  const Trimmed r = trim(log, "BK", "400");
  EXPECT_EQ(r.result.exit_code, 0) << r.result.out << r.result.err;
  EXPECT_EQ(r.result.out, "");
  EXPECT_EQ(r.log.substr(0, crlf(log).size()), crlf(log));
  // Archiving is on, but nothing was cut, so there is nothing to read back from an archive.
  EXPECT_EQ(r.archive, "");
}

// --- EzyCom.

const Lines kEzOld = {"", "----------  13-Dec-2026, EzyCom v1.10", "> 10:00:00  Old", ""};
// Here the empty line that parts the days ends kEzOld, so it goes to the archive, as it does for
// FrontDoor.
const Lines kEzKept = {"----------  15-Dec-2026, EzyCom v1.10", "> 00:01:00  First kept", "",
                       "----------  22-Dec-2026, EzyCom v1.10", "> 09:00:00  Last"};

TEST(TrimEzycom, KeepsFromTheSaveDatesHeader) {
  const Trimmed r = trim(kEzOld + kEzKept, "EZ");
  ASSERT_EQ(r.result.exit_code, 0) << r.result.err;
  EXPECT_EQ(r.log, crlf(kEzKept + Lines{"", "----------  22-Dec-2026, LOGWEED v1.3; EzyCom log trimming mode",
                                        "> 12:00:00  Modes: Trim 7 days, archiving",
                                        "> 12:00:00  Memory: # bytes desired, # bytes available",
                                        "> 12:00:00  " + saved_text(kEzOld + kEzKept, kEzKept)}));
  EXPECT_EQ(r.archive, crlf(kEzOld));
}

// The year may be written in two digits, in full or as years since 1900, but the month must be
// exactly "Dec". A header that fails sends the cut to the 16th.
TEST(TrimEzycom, HeaderFormsThatMatchAndThatDoNot) {
  const struct {
    const char* header;
    bool matches;
  } cases[] = {
      {"----------  15-Dec-26, two-digit year", true},
      {"----------  15-Dec-126, years since 1900", true},
      {"----------  15-DEC-2026, capitals", false},
      {"----------  15-December-2026, long month", false},
  };
  const Lines after = {"> 00:01:00  under the header", "----------  16-Dec-2026, next", "> 00:02:00  x"};
  for (const auto& c : cases) {
    const Lines kept = Lines{c.header} + after;
    const Trimmed r = trim(kEzOld + kept, "EZ");
    ASSERT_EQ(r.result.exit_code, 0) << c.header;
    const std::string want_start = crlf(c.matches ? kept : Lines(after.begin() + 1, after.end()));
    EXPECT_EQ(r.log.substr(0, want_start.size()), want_start) << c.header;
  }
}

TEST(TrimEzycom, StopTexts) {
  const Trimmed r = trim(kEzOld, "EZ");
  EXPECT_EQ(r.result.out,
            "You are trying to trim your log from 15 Dec 2026 when the last time it\n"
            "was written to was 13 Dec 2026.\n")
      << r.result.out;
  const Trimmed n = trim(kEzOld, "EZ", "0");
  // The leading line break in the searched text makes sure "since" begins a line. The date is
  // today's in the same 22/12/126 form as FrontDoor's, although the last header is of the 13th.
  EXPECT_NE(n.result.out.find("\nsince 22/12/126.  Because of this I cannot do anything with your log file.\n"),
            std::string::npos)
      << n.result.out;
}

}  // namespace

}  // namespace logweed
