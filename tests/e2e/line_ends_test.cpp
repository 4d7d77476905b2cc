// A log keeps its own line ends: the kept part and the archive hold every
// line byte for byte as in the log, and the program's own lines use the
// line end of the log's last terminated line.
#include <gtest/gtest.h>

#include <functional>

#include "support/launcher.h"
#include "support/log_text.h"
#include "support/scratch.h"
#include "support/site.h"

namespace logweed {

namespace {

using logweed::test_support::configure_packer;
using logweed::test_support::launch;
using logweed::test_support::Result;
using logweed::test_support::run;
using logweed::test_support::Scratch;
using logweed::test_support::without_memory_figures;
using Lines = std::vector<std::string>;

const std::string kCrLf = "\r\n";
const std::string kLf = "\n";

// A log type with the lines a trim archives and keeps on 22 December 2026,
// keeping 7 days; the kept part holds a line that the mask drops.
struct LogCase {
  const char* type;
  Lines old;
  Lines kept;
  std::function<Lines(const std::string& modes, const std::string& saved, const std::string& masked)> entries;
  bool end_byte = false;
};

const std::vector<LogCase>& log_cases() {
  static const std::vector<LogCase> cases = {
      {"DB",
       {"12/13/126 10:00  Old a", "12/14/126 10:00  Old b"},
       {"12/15/126 00:01  First kept", "12/16/126 08:00  DROPME line", "12/22/126 09:00  Last line"},
       [](const std::string& modes, const std::string& saved, const std::string& masked) {
         return Lines{"12/22/126 12:00  LOGWEED v1.3; Trimming D'Bridge log", "12/22/126 12:00  " + modes,
                      "12/22/126 12:00  Memory: # bytes desired, # bytes available", "12/22/126 12:00  " + saved,
                      "12/22/126 12:00  " + masked};
       },
       true},
      {"FD",
       {"", "----------  Sun 13 Dec 126, FrontDoor 2.26", "+ 10:00:00  Old a"},
       {"----------  Tue 15 Dec 126, FrontDoor 2.26", "+ 00:01:00  First kept", "  08:00:00  DROPME line", "",
        "----------  Tue 22 Dec 126, FrontDoor 2.26", "+ 09:00:00  Last"},
       [](const std::string& modes, const std::string& saved, const std::string& masked) {
         return Lines{"",
                      "----------  Tue 22 Dec 126, LOGWEED v1.3; FrontDoor log trimming mode",
                      "& 12:00:00  " + modes,
                      "& 12:00:00  Memory: # bytes desired, # bytes available",
                      "& 12:00:00  " + saved,
                      "& 12:00:00  " + masked};
       }},
      {"BK",
       {"+ 13 Dec 10:00:00 BINK Old a", "  14 Dec 10:00:00 BINK Old b"},
       {"+ 15 Dec 00:01:00 BINK First kept", ": 15 Dec 00:01:01 BINK DROPME line", "", "- 22 Dec 09:00:00 BINK Last"},
       [](const std::string& modes, const std::string& saved, const std::string& masked) {
         return Lines{"",
                      "# 22 Dec 12:00:00 LWEED Version 1.3; processing log file ...",
                      "# 22 Dec 12:00:00 LWEED " + modes,
                      "# 22 Dec 12:00:00 LWEED Memory: # bytes desired, # bytes available",
                      "# 22 Dec 12:00:00 LWEED " + saved,
                      "# 22 Dec 12:00:00 LWEED " + masked};
       }},
  };
  return cases;
}

// How a log's lines end: end(i, n) is the line end of line i of n.
struct Form {
  const char* name;
  std::function<std::string(std::size_t i, std::size_t n)> end;
  std::string entries_end;  // the line end the program's own lines take
  bool cr_inside = false;   // a CR stands in the first old and the first kept line
};

const std::vector<Form>& forms() {
  static const std::vector<Form> all = {
      {"CR LF", [](std::size_t, std::size_t) { return kCrLf; }, kCrLf},
      {"LF", [](std::size_t, std::size_t) { return kLf; }, kLf},
      {"mixed, last line LF", [](std::size_t i, std::size_t n) { return (n - 1 - i) % 2 == 0 ? kLf : kCrLf; }, kLf},
      {"mixed, last line CR LF", [](std::size_t i, std::size_t n) { return (n - 1 - i) % 2 == 0 ? kCrLf : kLf; },
       kCrLf},
      {"LF, last line without a line end", [](std::size_t i, std::size_t n) { return i + 1 == n ? "" : kLf; }, kLf},
      {"CR LF, last line without a line end", [](std::size_t i, std::size_t n) { return i + 1 == n ? "" : kCrLf; },
       kCrLf},
      {"LF, a CR inside a line", [](std::size_t, std::size_t) { return kLf; }, kLf, true},
  };
  return all;
}

std::string with_ends(const Lines& lines, const std::string& end) {
  std::string s;
  for (const std::string& l : lines) s += l + end;
  return s;
}

TEST(LineEnds, KeptAndArchivedLinesStayByteForByteAndTheEntriesEndAsTheLog) {
  for (const LogCase& c : log_cases()) {
    for (const Form& f : forms()) {
      SCOPED_TRACE(std::string(c.type) + ", " + f.name);
      Lines lines = c.old;
      lines.insert(lines.end(), c.kept.begin(), c.kept.end());
      if (f.cr_inside) {
        // In the found line's date, too: dates are looked for in the text.
        lines[c.old.size() - 1].insert(3, "\r");
        lines[c.old.size()].insert(3, "\r");
      }
      std::string log, archive, kept;
      long long masked = 0;
      for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string end = f.end(i, lines.size());
        const std::string line = lines[i] + end;
        log += line;
        if (i < c.old.size()) {
          archive += line;
        } else if (lines[i].find("DROPME") != std::string::npos) {
          masked += static_cast<long long>(lines[i].size() + end.size());  // as the log held it
        } else {
          // A last line without a line end is given one.
          kept += end.empty() ? lines[i] + f.entries_end : line;
        }
      }
      Scratch s;
      configure_packer(s);
      s.write("LOGWEED.MSK", "DROPME\n");
      s.write("the.log", log);
      const Result r = run(launch(s.dir(), {"/a", "7", "the.log", c.type}));
      ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
      const auto size = static_cast<long long>(log.size());
      const long long saved = size - static_cast<long long>(kept.size());
      const Lines entries = c.entries(
          "Modes: Trim 7 days, archiving, masking",
          "Log trimming saved " + std::to_string(saved) + " bytes, " + std::to_string(saved * 100 / size) + "%",
          "Masked " + std::to_string(masked) + " bytes, " + std::to_string(masked * 100 / size) + "%");
      const std::string expected = kept + with_ends(entries, f.entries_end) + (c.end_byte ? "\x1a" : "");
      EXPECT_EQ(without_memory_figures(s.read("the.log")), expected);
      EXPECT_EQ(s.read(std::string("2212126.") + c.type), archive);
    }
  }
}

// Nothing removed from an LF log: the log is as long as before, so the
// trim saved nothing, and the log comes back whole with the entries behind.
TEST(LineEnds, AnLfLogThatLosesNoLineSavesNothing) {
  const std::string log = "+ 20 Dec 10:00:00 BINK One\n  21 Dec 10:00:00 BINK Two\n\n- 22 Dec 09:00:00 BINK Three\n";
  Scratch s;
  configure_packer(s);
  s.write("binkd.log", log);
  const Result r = run(launch(s.dir(), {"/a", "7", "binkd.log", "BK"}));
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(without_memory_figures(s.read("binkd.log")),
            log + with_ends({"", "# 22 Dec 12:00:00 LWEED Version 1.3; processing log file ...",
                             "# 22 Dec 12:00:00 LWEED Modes: Trim 7 days, archiving",
                             "# 22 Dec 12:00:00 LWEED Memory: # bytes desired, # bytes available",
                             "# 22 Dec 12:00:00 LWEED Log trimming did nothing."},
                            kLf));
  EXPECT_FALSE(s.exists("2212126.BK"));
}

// The dry run tells the figures the real run then has: LF lines counted
// as they stand.
TEST(LineEnds, TheDryRunCountsAnLfLogAsWritten) {
  const std::string old = "+ 13 Dec 10:00:00 BINK Old a\n";
  const std::string kept = "+ 15 Dec 00:01:00 BINK First kept\n- 22 Dec 09:00:00 BINK Last\n";
  Scratch s;
  configure_packer(s);
  s.write("binkd.log", old + kept);
  const Result r = run(launch(s.dir(), {"--dry-run", "/a", "7", "binkd.log", "BK"}));
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Would keep: 2 lines, " + std::to_string(kept.size()) + " bytes."), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Would archive: 1 lines, " + std::to_string(old.size()) + " bytes"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Would save: " + std::to_string(old.size()) + " bytes."), std::string::npos) << r.out;
}

// The bytes masked are the masked lines' bytes as the log held them, CRs
// and LFs included, so a CR LF log's figures add up: what it held is what
// stays, what is archived and what the masks took away. 41 lines of 40
// characters count 41 * 42 bytes, in the dry run's report and in the
// entry alike.
TEST(LineEnds, TheBytesMaskedOfACrLfLogCountItsLineEnds) {
  const std::string old = "12/13/126 10:00  Old a\r\n12/14/126 10:00  Old b\r\n";
  std::string kept = "12/15/126 00:01  First kept\r\n";
  std::string log = old + kept;
  for (int i = 0; i < 41; ++i) {
    std::string line = "12/20/126 10:00  Connect 2400 #" + std::to_string(100 + i);
    line.resize(40, '.');
    log += line + "\r\n";
  }
  kept += "12/22/126 09:00  Last\r\n";
  log += "12/22/126 09:00  Last\r\n";
  for (const bool dry_run : {true, false}) {
    SCOPED_TRACE(dry_run ? "dry run" : "run");
    Scratch s;
    configure_packer(s);
    s.write("LOGWEED.MSK", "Connect 2400\r\n");
    s.write("MAIL.LOG", log);
    std::vector<std::string> args = {"/a", "7", "MAIL.LOG", "DB"};
    if (dry_run) args.insert(args.begin(), "--dry-run");
    const Result r = run(launch(s.dir(), args));
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    const std::string masked = std::to_string(41 * 42);
    ASSERT_EQ(log.size(), old.size() + kept.size() + std::size_t{41} * 42);
    if (dry_run) {
      EXPECT_NE(r.out.find("Would keep: 2 lines, " + std::to_string(kept.size()) + " bytes.\n"), std::string::npos)
          << r.out;
      EXPECT_NE(r.out.find("Would mask away: 41 lines, " + masked + " bytes.\n"), std::string::npos) << r.out;
      EXPECT_NE(r.out.find("Would archive: 2 lines, " + std::to_string(old.size()) + " bytes"), std::string::npos)
          << r.out;
    } else {
      EXPECT_NE(s.read("MAIL.LOG").find("  Masked " + masked + " bytes, "), std::string::npos) << s.read("MAIL.LOG");
    }
  }
}

}  // namespace

}  // namespace logweed
