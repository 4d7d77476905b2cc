// Logs no mailer should write: binary garbage, NUL bytes, CR-only line
// ends, invalid UTF-8, end bytes in the middle, dates with absurd numbers
// and words. Whatever the log contains, a run ends with a correct result or
// a clear error, never a crash, and no line is lost: the archive and the
// new log together hold the old log's lines, in order.
#include <gtest/gtest.h>

#include <random>

#include "reliability/reliability_support.h"

namespace logweed {

namespace {

using logweed::test_support::archive_name;
using logweed::test_support::body_line;
using logweed::test_support::day_block;
using logweed::test_support::entry_line_count;
using logweed::test_support::Launch;
using logweed::test_support::launch;
using logweed::test_support::Result;
using logweed::test_support::run;
using logweed::test_support::Scratch;
using logweed::test_support::slurp;
using logweed::test_support::spit;
using logweed::test_support::text_lines;
using logweed::test_support::work_files_in;

std::string garbage(std::size_t n, unsigned seed) {
  std::mt19937 gen(seed);
  std::string s(n, '\0');
  for (auto& c : s) c = static_cast<char>(gen() & 0xFF);
  return s;
}

std::string days(const std::string& type, std::initializer_list<int> list, int lines = 12) {
  std::string s;
  for (int d : list) s += day_block(type, d, lines, "entry");
  return s;
}

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size()))
    s.replace(at, from.size(), to);
  return s;
}

// Puts a NUL after the date, one in the text, and opens some lines with one.
std::string with_nul_bytes(const std::string& type) {
  std::string s = days(type, {10, 14, 15, 18, 22});
  s = replace_all(s, "entry line", std::string("entry\0li\0ne", 11));
  s = replace_all(s, " opens", std::string("\0 opens", 7));
  s = replace_all(s, "line 3\r\n", std::string("line 3\r\n\0\0\0 a line of NULs first\r\n", 33));
  return s;
}

std::string with_broken_utf8(const std::string& type) {
  const std::string bad = "\xC0\xAF \xFF\xFE \x80 \xE2\x82 \xED\xA0\x80 \xF4\x90\x80\x80 \xC9\xCD\xBB\xB0\xB1\xB2";
  return replace_all(days(type, {10, 14, 15, 18, 22}), "entry line", "entry " + bad + " line");
}

std::string with_end_bytes_inside(const std::string& type) {
  std::string s = days(type, {10, 14}) + "\x1A";
  s += replace_all(days(type, {15, 18, 22}), "line 2", "li\x1Ane 2\x1A");
  return s + "\x1A\x1A";
}

std::string with_mixed_line_ends(const std::string& type) {
  std::string s = days(type, {10, 14, 15, 18, 22});
  s = replace_all(s, "line 1\r\n", "line 1\n");
  s = replace_all(s, "line 2\r\n", "line 2\r\r\n");
  s = replace_all(s, "line 4\r\n", "line 4\n\r");
  return s + "a last line without a line end";
}

// Dates with numbers far past any field's range and words far too long.
std::string with_absurd_dates(const std::string& type) {
  std::string s = days(type, {10});
  const std::string huge = "99999999999999999999";
  const std::string long_word(3000, 'W');
  if (type == "DB") {
    s += huge + "/15/126 10:00  huge month\r\n12/" + huge + "/126 10:00  huge day\r\n" +
         "-1/-5/-126 negative\r\n+12/+14/+126 signed\r\n12/15\r\n12/\r\n/15/126\r\n";
  } else if (type == "BK" || type == "TI") {
    s += "+ " + huge + " Dec 10:00:00 huge day\r\n+ -5 Dec 10:00:00 negative\r\n+ 14 " + long_word +
         " long month\r\n+ 99 Dec\r\n+\r\n+ 1\r\n";
  } else if (type == "EZ") {
    s += "----------  " + huge + "-Dec-2026, huge day\r\n----------  14-" + long_word + "-2026, long month\r\n" +
         "----------  -14--2026\r\n----------\r\n";
  } else {
    s += "----------  Mon " + huge + " Dec 126, huge day\r\n----------  " + long_word + " 14 " + long_word +
         " 126, long words\r\n----------  Mon -14 Dec -126\r\n----------\r\n";
  }
  return s + days(type, {15, 18, 22});
}

// Years far past what the day numbers can hold.
std::string with_huge_years(const std::string& type) {
  const std::string huge = "99999999999999999999";
  std::string line;
  if (type == "DB") line = "12/15/" + huge + " 10:00  huge year";
  if (type == "EZ") line = "----------  14-Dec-" + huge + ", huge year";
  if (type == "FD") line = "----------  Mon 14 Dec " + huge + ", huge year";
  return days(type, {10}) + line + "\r\n" + days(type, {15, 18, 22});
}

std::string garbage_only(const std::string&) { return garbage(1 << 20, 1); }

std::string garbage_between_dated_lines(const std::string& type) {
  return days(type, {10}) + garbage(1 << 16, 2) + "\r\n" + days(type, {14, 15}) + garbage(1 << 16, 3) + "\r\n" +
         days(type, {18, 22});
}

std::string cr_only_line_ends(const std::string& type) {
  return replace_all(days(type, {10, 14, 15, 18, 22}), "\r\n", "\r");
}

std::string lines_longer_than_the_read_buffer(const std::string& type) {
  const std::string long_text(3 << 20, 'L');
  return days(type, {10}) + body_line(type, 10, "old " + long_text) + "\r\n" + days(type, {14, 15}) +
         body_line(type, 15, "kept " + long_text) + "\r\n" + days(type, {22});
}

std::string empty_log(const std::string&) { return ""; }
std::string only_line_ends(const std::string&) { return "\r\n\n\r\n\r\r\n\x1A"; }

struct Case {
  const char* name;
  std::string (*make)(const std::string& type);
  bool trims;            // a run must trim it (the 15 December opener is the first kept line)
  bool undated = false;  // it may hold no date of its type's form: the type is then wrong
};

const Case kCases[] = {
    {"binary garbage only", garbage_only, false, true},
    {"garbage between dated lines", garbage_between_dated_lines, true},
    {"NUL bytes inside lines", with_nul_bytes, true},
    {"CR-only line ends", cr_only_line_ends, false},
    {"invalid UTF-8", with_broken_utf8, true},
    {"0x1A bytes inside and at the end", with_end_bytes_inside, true},
    {"mixed line ends, no last line end", with_mixed_line_ends, true},
    {"absurd numbers and words in dates", with_absurd_dates, true},
    {"lines longer than the read buffer", lines_longer_than_the_read_buffer, true},
    {"an empty log", empty_log, false},
    {"nothing but line ends", only_line_ends, false, true},
};

// Runs one case and judges what the run left.
void check_case(const Case& c, const std::string& type, bool terminal) {
  SCOPED_TRACE(std::string(c.name) + ", type " + type + (terminal ? ", on a terminal" : ""));
  Scratch s;
  rel::configure(s, terminal ? "EXPLODING NO\r\n" : "");
  const std::string old_log = c.make(type);
  spit(s.path("LOG"), old_log);
  Launch l = launch(s.dir(), {"/a", "7", "LOG", type});
  l.terminal = terminal;
  const Result o = run(l);
  ASSERT_EQ(o.signal, 0) << o.describe();
  EXPECT_TRUE(work_files_in(s.dir()).empty());
  const std::string now = slurp(s.path("LOG"));
  if (o.exit_code != 0) {
    // A clear error, and the log as it was.
    EXPECT_NE(o.err.find("Error:"), std::string::npos) << o.describe();
    EXPECT_EQ(now, old_log);
    if (c.undated && o.exit_code == 10 && o.err.rfind("Error: The log type specified is wrong!\n", 0) == 0) return;
    ADD_FAILURE() << "no error was expected here: " << o.describe();
    return;
  }
  if (now == old_log) {
    // One of the two stops, which say why.
    EXPECT_FALSE(c.trims) << "the log was left as it was\n" << o.describe();
    EXPECT_TRUE(o.out.find("You are trying to trim your log from") != std::string::npos ||
                o.out.find("has not been written to") != std::string::npos)
        << o.describe();
    return;
  }
  const std::string archive = slurp(s.path(archive_name(type)));
  EXPECT_TRUE(rel::lines_conserved(old_log, archive, now, entry_line_count(type)));
  const auto lines = text_lines(now);
  ASSERT_FALSE(lines.empty());
  EXPECT_NE(lines.back().find("Log trimming"), std::string::npos) << lines.back();
  if (type == "DB") {
    EXPECT_EQ(now.back(), '\x1A');
  }
  if (c.trims) {
    EXPECT_NE(lines.front().find("opens day 15"), std::string::npos) << lines.front();
  }
}

class HostileLog : public ::testing::TestWithParam<std::string> {};

TEST_P(HostileLog, EndsInACorrectTrimOrAStopAndLosesNoLine) {
  for (const Case& c : kCases) check_case(c, GetParam(), false);
}

// The same logs with the status screen drawn: the fields show what the
// scan read out of them.
TEST_P(HostileLog, TheStatusScreenShowsTheirDatesWithoutHarm) {
  for (const Case& c : kCases) {
    if (c.make == garbage_between_dated_lines || c.make == with_absurd_dates) check_case(c, GetParam(), true);
  }
}

// The day number of a dated line is computed from the year read; a year
// like 99999999999 must not overflow it (UBSan sees that in a clang build
// with LOGWEED_SANITIZE, where a float-cast overflow aborts the run).
TEST(HostileLogYears, AYearTooLargeForTheDayNumbersIsNoUndefinedBehaviour) {
  const Case c{"years too large for the day numbers", with_huge_years, true};
  for (const std::string type : {"DB", "FD", "EZ"}) check_case(c, type, false);
}

INSTANTIATE_TEST_SUITE_P(EveryLineForm, HostileLog, ::testing::Values("DB", "FD", "EZ", "BK", "TI"),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

}  // namespace

}  // namespace logweed
