// Generated logs of every type, with missing days: the new log starts at
// the first line of the first day on or after the save date that has
// lines, and archive plus kept part equal the old log.
#include <gtest/gtest.h>

#include <regex>

#include "calendar/calendar.h"
#include "support/launcher.h"
#include "support/log_text.h"
#include "support/scratch.h"
#include "support/site.h"

namespace logweed {

namespace {

using logweed::test_support::configure_packer;
using logweed::test_support::launch;
using logweed::test_support::run;
using logweed::test_support::Scratch;
using logweed::test_support::text_lines;
using logweed::test_support::tool;
using Lines = std::vector<std::string>;

// The date a generated line carries, as a day number within 2026, or -1.
int line_day(const std::string& type, const std::string& line) {
  static const std::regex db(R"(^(\d\d)/(\d\d)/126 )");
  static const std::regex fd(R"(^----------  \w\w\w (\d\d) (\w\w\w) 126,)");
  static const std::regex ez(R"(^----------  (\d\d)-(\w\w\w)-2026,)");
  static const std::regex bk(R"(^.. ?(\d\d) (\w\w\w) \d\d:)");
  std::smatch m;
  if (type == "DB" && std::regex_search(line, m, db)) return day_serial(std::stoi(m[2]), std::stoi(m[1]), 2026);
  const std::regex& re = type == "EZ" ? ez : (type == "TI" || type == "BK") ? bk : fd;
  if (type != "DB" && std::regex_search(line, m, re))
    return day_serial(std::stoi(m[1]), month_number(m[2].str()), 2026);
  return -1;
}

TEST(GeneratedLogs, EveryTypeKeepsExactlyTheRightLines) {
  const char* types[] = {"DB", "FD", "RA", "TS", "FM", "TI", "EZ", "BK"};
  int seed = 1;
  for (const std::string type : types) {
    for (const char* form : {"--crlf", "--lf", "--mixed"}) {
      SCOPED_TRACE(type + " " + form);
      Scratch s;
      configure_packer(s);
      const auto made = run(tool(
          s.dir(), {LOGWEED_GENLOG, "--type", type, "--days", "40", "--end", "2026-12-20", "--size", "120k", "--gaps",
                    "12", "--long-lines", "2", "--seed", std::to_string(seed++), form, "-o", s.path("the.log")}));
      ASSERT_EQ(made.exit_code, 0);
      const Lines old = text_lines(s.read("the.log"));
      const auto r = run(launch(s.dir(), {"/a", "7", "the.log", type}));
      ASSERT_EQ(r.exit_code, 0) << r.out << r.err;

      // The oracle: the first line dated on or after 15 December.
      const int save = day_serial(15, 12, 2026);
      std::size_t first = 0;
      while (first < old.size() && line_day(type, old[first]) < save) ++first;
      ASSERT_LT(first, old.size());
      const Lines want_archive(old.begin(), old.begin() + static_cast<long>(first));
      const Lines want_kept(old.begin() + static_cast<long>(first), old.end());

      Lines kept = text_lines(s.read("the.log"));
      const std::size_t entries = type == "DB" ? 4 : 5;
      ASSERT_GE(kept.size(), entries);
      kept.resize(kept.size() - entries);
      EXPECT_EQ(kept, want_kept);
      EXPECT_EQ(text_lines(s.read("2212126." + type)), want_archive);
    }
  }
}

}  // namespace

}  // namespace logweed
