// The run's entries date themselves as the log's own lines do: the year in
// the form the last dated line before them writes (years since 1900, two
// digits or in full) for every family that writes a year, and a D'Bridge
// log named on the command line gets hundredths when its time stamps have
// them. The stop lines and the archive file's name keep their forms.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/launcher.h"
#include "support/log_text.h"
#include "support/scratch.h"
#include "support/site.h"
#include "support/test_files.h"

namespace logweed {

namespace {

using logweed::test_support::configure_packer;
using logweed::test_support::crlf;
using logweed::test_support::exists;
using logweed::test_support::launch;
using logweed::test_support::Result;
using logweed::test_support::run;
using logweed::test_support::Scratch;
using Lines = std::vector<std::string>;

// 2026 written as the form asks: years since 1900, two digits, in full.
std::string year_2026(const std::string& form) { return form == "1900" ? "126" : form == "2" ? "26" : "2026"; }

// Two days of a log of type in that year form, 28 and 30 December 2026.
Lines days_written(const std::string& type, const std::string& form, bool hundredths = false) {
  const std::string y = year_2026(form);
  if (type == "DB") {
    const std::string time = hundredths ? "10:00:00.42" : "10:00";
    return {"12/28/" + y + " " + time + "  Begin", "12/30/" + y + " " + time + "  Session",
            "12/30/" + y + " " + time + "  End"};
  }
  if (type == "EZ")
    return {"", "----------  28-Dec-" + y + ", EzyCom", "> 10:00:00  a",
            "", "----------  30-Dec-" + y + ", EzyCom", "> 10:00:00  b"};
  return {"", "----------  Mon 28 Dec " + y + ", FrontDoor", "+ 10:00:00  a",
          "", "----------  Wed 30 Dec " + y + ", FrontDoor", "+ 10:00:00  b"};
}

struct Trimmed {
  Result result;
  std::string log;
};

// Trims the lines on 3 January 2027 at noon, keeping 14 days.
Trimmed trim(const Lines& lines, const std::string& type, const std::vector<std::string>& more_args = {}) {
  Scratch s;
  configure_packer(s);
  s.write("the.log", crlf(lines));
  std::vector<std::string> args = more_args;
  for (const std::string& a : {std::string("14"), std::string("the.log"), type}) args.push_back(a);
  Trimmed t;
  t.result = run(launch(s.dir(), args, "2027-01-03 12:00:00"));
  t.log = s.read("the.log");
  if (std::find(more_args.begin(), more_args.end(), "/a") != more_args.end()) {
    EXPECT_TRUE(exists(s.path("0301127." + type))) << "the archive file keeps its name";
  }
  return t;
}

TEST(EntryDates, TheEntriesWriteTheYearAsTheLogsLinesDo) {
  for (const std::string type : {"DB", "FD", "RA", "TS", "FM", "EZ"}) {
    for (const std::string form : {"1900", "2", "4"}) {
      SCOPED_TRACE(type + " with years written " + year_2026(form));
      const Trimmed t = trim(days_written(type, form), type);
      ASSERT_EQ(t.result.exit_code, 0) << t.result.describe();
      const std::string y = form == "1900" ? "127" : form == "2" ? "27" : "2027";
      const std::string want = type == "DB" ? "\r\n01/03/" + y + " 12:00  LOGWEED v1.3; Trimming D'Bridge log\r\n"
                               : type == "EZ"
                                   ? "\r\n----------  03-Jan-" + y + ", LOGWEED v1.3; EzyCom log trimming mode\r\n"
                                   : "\r\n----------  Sun 03 Jan " + y + ", LOGWEED v1.3; ";
      EXPECT_NE(t.log.find(want), std::string::npos) << t.log;
    }
  }
}

// The last dated line before the entries counts: a mailer that began to
// write two-digit years (or was set back to years since 1900) is followed.
TEST(EntryDates, TheLastYearWrittenBeforeTheEntriesCounts) {
  const Lines db = {"12/28/126 10:00  old form", "12/30/26 10:00  new form", "  a line without a date"};
  const Trimmed t = trim(db, "DB");
  EXPECT_NE(t.log.find("\r\n01/03/27 12:00  LOGWEED v1.3; Trimming D'Bridge log\r\n"), std::string::npos) << t.log;
  const Lines fd = {"", "----------  Mon 28 Dec 26, FrontDoor",   "+ 10:00:00  a",
                    "", "----------  Wed 30 Dec 2026, FrontDoor", "+ 10:00:00  b"};
  const Trimmed f = trim(fd, "FD");
  EXPECT_NE(f.log.find("\r\n----------  Sun 03 Jan 2027, LOGWEED v1.3; FrontDoor log trimming mode\r\n"),
            std::string::npos)
      << f.log;
}

// A D'Bridge log named on the command line gets hundredths when its lines
// carry them, and none when they do not; with archiving too.
TEST(EntryDates, ADbridgeLogsTimeStampsGiveItsEntriesHundredths) {
  for (const bool hundredths : {true, false}) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{}, std::vector<std::string>{"/a"}}) {
      SCOPED_TRACE(std::string(hundredths ? "with" : "without") + " hundredths" + (args.empty() ? "" : ", /a"));
      // A line before the save date, for the archive.
      Lines lines = days_written("DB", "2", hundredths);
      lines.insert(lines.begin(), hundredths ? "12/01/26 10:00:00.42  old" : "12/01/26 10:00  old");
      const Trimmed t = trim(lines, "DB", args);
      ASSERT_EQ(t.result.exit_code, 0) << t.result.describe();
      const std::string entries = t.log.substr(crlf(days_written("DB", "2", hundredths)).size());
      const std::string stamp = hundredths ? "01/03/27 12:00:00." : "01/03/27 12:00  ";
      EXPECT_EQ(entries.rfind(stamp, 0), 0u) << entries;
      std::size_t entry_lines = 0;
      for (std::size_t at = 0; (at = entries.find("\r\n", at)) != std::string::npos; at += 2) ++entry_lines;
      EXPECT_GE(entry_lines, 4u);
      for (std::size_t at = 0, n = 0; n < entry_lines; ++n) {
        EXPECT_EQ(entries.compare(at, stamp.size(), stamp), 0) << "every entry alike: " << entries;
        at = entries.find("\r\n", at) + 2;
      }
    }
  }
}

// In the D'Bridge form, DBRIDGE.PRM's setting holds whatever the log's
// time stamps have: its line 20 asks for hundredths (3) or not (2).
TEST(EntryDates, InTheDbridgeFormDbridgePrmSaysWhetherTheEntriesHaveHundredths) {
  for (const bool asked : {true, false}) {
    SCOPED_TRACE(asked ? "hundredths asked for" : "no hundredths asked for");
    Scratch s;
    configure_packer(s);
    std::string prm;
    for (int n = 1; n <= 45; ++n) {
      prm += n == 20 ? (asked ? "3 0 14" : "2 0 14") : n == 41 ? "mail.log" : "line " + std::to_string(n);
      prm += "\r\n";
    }
    s.write("DBRIDGE.PRM", prm);
    // The log's own stamps say the other.
    const Lines kept = days_written("DB", "2", !asked);
    s.write("mail.log", crlf(kept));
    const Result r = run(launch(s.dir(), {"DB"}, "2027-01-03 12:00:00"));
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    const std::string entries = s.read("mail.log").substr(crlf(kept).size());
    EXPECT_EQ(entries.rfind(asked ? "01/03/27 12:00:00.00  LOGWEED" : "01/03/27 12:00  LOGWEED", 0), 0u) << entries;
  }
}

// The stop lines keep their forms, whatever the log's years.
TEST(EntryDates, TheStopLinesKeepTheirForms) {
  const Trimmed t = trim({"12/01/26 10:00  long ago"}, "DB");
  EXPECT_EQ(t.result.exit_code, 0);
  EXPECT_EQ(t.result.out,
            "Error: Sorry, but it appears that your log file has not been written to\n"
            "since 12/20/126.  Because of this I cannot do anything with your log file.\n");
}

}  // namespace

}  // namespace logweed
