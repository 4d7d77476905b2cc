// Real logs written by mailers and tossers: the kept part plus the archive
// equal the old log, byte for byte, line ends included.
#include <gtest/gtest.h>

#include "support/launcher.h"
#include "support/log_text.h"
#include "support/scratch.h"
#include "support/site.h"
#include "support/test_files.h"

namespace logweed {

namespace {

using logweed::test_support::configure_packer;
using logweed::test_support::launch;
using logweed::test_support::run;
using logweed::test_support::Scratch;
using logweed::test_support::text_lines;
using Lines = std::vector<std::string>;

// The real logs kept in the repository, byte for byte as their programs wrote them.
std::string real_log(const std::string& name) {
  const std::string path = std::string(LOGWEED_REAL_LOGS_DIR) + "/" + name;
  if (!test_support::exists(path)) ADD_FAILURE() << "no real log at " << path;
  return test_support::slurp(path);
}

// The bytes less their 0x1A bytes, which the program drops.
std::string without_end_bytes(std::string bytes) {
  std::erase(bytes, '\x1a');
  return bytes;
}

// The line end of the last line that has one; CR LF when none has.
std::string last_line_end(const std::string& bytes) {
  const std::size_t lf = bytes.rfind('\n');
  if (lf == std::string::npos) return "\r\n";
  const std::size_t before = lf == 0 ? std::string::npos : bytes.find_last_not_of('\x1a', lf - 1);
  return before != std::string::npos && bytes[before] == '\r' ? "\r\n" : "\n";
}

struct RealLog {
  const char* file;
  const char* type;
  const char* today;
  const char* days;
  const char* archive;
  const char* first_kept;  // the start of the new log's first line
};

// Entry lines the program adds behind the kept part (no masks here).
std::size_t entry_lines(const std::string& type) { return type == "DB" ? 4 : 5; }

TEST(RealLogs, KeptAndArchivedAddUpToTheOldLog) {
  const RealLog logs[] = {
      {"TS/hpt-0.18-linux-1998.log", "TS", "1998-05-06 23:00:00", "10", "060598.TS", "----------  Mon 27 Apr 98"},
      {"TS/hpt-0.19-0.20-linux-1998.log", "FD", "1998-06-03 23:00:00", "14", "030698.FD", "----------  Wed 20 May 98"},
      {"TS/tlog-0.0.7-linux-1998-crlf.log", "RA", "1998-02-17 23:00:00", "10", "170298.RA",
       "----------  Tue 17 Feb 98"},
      {"TS/tlog-0.0.7-os2-1998-2000-mixed-eol.log", "FM", "2000-04-13 23:00:00", "1", "1304100.FM",
       "----------  Wed 12 Apr 00"},
      {"TS/hpt-0.10-os2-1998.log", "TS", "1998-01-30 23:00:00", "1", "300198.TS", "----------  Fri 30 Jan 98"},
      {"TS/hpt-1.9.0-lnx-2020.log", "TS", "2020-11-05 23:00:00", "0", "0511120.TS", "----------  Thu 05 Nov 20"},
      {"TS/htick-1.9.0-lnx-2020.log", "TS", "2020-11-05 23:00:00", "0", "0511120.TS", "----------  Thu 05 Nov 20"},
      {"BK/binkd-1.1a-115-amiga-2026.log", "BK", "2026-04-11 23:30:00", "0", "1104126.BK", "  11 Apr 23:18:21"},
      {"BK/binkd-0.9.3-howto-excerpt.log", "BK", "2026-03-31 23:30:00", "0", "3103126.BK", "  31 Mar 16:48:43"},
      {"BK/binkleyterm-2.59-whatsnew-excerpt-crlf.log", "BK", "1996-12-08 23:30:00", "0", "081296.BK", "* 08 Dec"},
      {"BK/btxe-hundredths-excerpt-crlf.log", "TI", "1998-02-10 23:30:00", "0", "100298.TI", ": 10 Feb"},
  };
  for (const RealLog& real : logs) {
    SCOPED_TRACE(real.file);
    const std::string old = real_log(real.file);
    ASSERT_FALSE(old.empty());
    Scratch s;
    configure_packer(s);
    s.write("the.log", old);
    const auto r = run(launch(s.dir(), {"/a", real.days, "the.log", real.type}, real.today));
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    Lines kept = text_lines(s.read("the.log"));
    ASSERT_GE(kept.size(), entry_lines(real.type));
    EXPECT_EQ(kept.front().rfind(real.first_kept, 0), 0u) << kept.front();
    kept.resize(kept.size() - entry_lines(real.type));
    Lines together = s.exists(real.archive) ? text_lines(s.read(real.archive)) : Lines{};
    together.insert(together.end(), kept.begin(), kept.end());
    EXPECT_EQ(together, text_lines(old));

    // The archive is the log's first bytes, the new log the rest, each as
    // the log holds them; the entries behind end as the log's lines do.
    const std::string archive = s.exists(real.archive) ? s.read(real.archive) : "";
    const std::string whole = without_end_bytes(old);
    EXPECT_EQ(archive, whole.substr(0, archive.size()));
    std::string tail = whole.substr(std::min(archive.size(), whole.size()));
    const std::string end = last_line_end(old);
    if (!tail.empty() && tail.back() != '\n') tail += end;
    const std::string now = s.read("the.log");
    ASSERT_GE(now.size(), tail.size());
    EXPECT_TRUE(now.compare(0, tail.size(), tail) == 0) << "the kept part differs from the log's own bytes";
    std::string entries = now.substr(tail.size());
    if (real.type == std::string("DB") && !entries.empty() && entries.back() == '\x1a') entries.pop_back();
    std::size_t entry_ends = 0;
    for (std::size_t at = 0; (at = entries.find(end, at)) != std::string::npos; at += end.size()) ++entry_ends;
    EXPECT_EQ(entry_ends, entry_lines(real.type)) << testing::PrintToString(entries);
    EXPECT_EQ(entries.size() >= end.size() ? entries.substr(entries.size() - end.size()) : "", end);
  }
}

TEST(RealLogs, ALogOlderThanTheSaveDateIsLeftAlone) {
  const std::string old = real_log("TS/hpt-0.18-linux-1998.log");
  ASSERT_FALSE(old.empty());
  Scratch s;
  configure_packer(s);
  s.write("hpt.log", old);
  const auto r = run(launch(s.dir(), {"/a", "10", "hpt.log", "TS"}, "1998-06-30 12:00:00"));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.out.find("was written to was 6 May 1998."), std::string::npos) << r.out;
  EXPECT_EQ(s.read("hpt.log"), old);
  EXPECT_FALSE(s.exists("300698.TS")) << "the stop leaves no archive file behind";
}

}  // namespace

}  // namespace logweed
