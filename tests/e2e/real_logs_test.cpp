// Real logs written by mailers and tossers: what is kept and what is
// archived add up to the old log, line for line.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "e2e/e2e_support.h"

namespace {

using Lines = std::vector<std::string>;

std::string shared_dir() {
#ifdef LOGWEED_SHARED_DIR
  return LOGWEED_SHARED_DIR;
#else
  return "../shared";
#endif
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The lines of a file as text mode reads them: CR and 0x1A bytes dropped.
Lines text_lines(const std::string& bytes) {
  Lines lines;
  std::string line;
  bool open = false;
  for (char c : bytes) {
    if (c == '\r' || c == 0x1A) continue;
    if (c == '\n') {
      lines.push_back(line);
      line.clear();
      open = false;
    } else {
      line.push_back(c);
      open = true;
    }
  }
  if (open) lines.push_back(line);
  return lines;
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
      {"TS/tlog-0.0.7-linux-1998-crlf.log", "RA", "1998-02-17 23:00:00", "10", "170298.RA", "----------  Tue 17 Feb 98"},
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
    const std::string old = read_file(shared_dir() + "/real-logs/" + real.file);
    ASSERT_FALSE(old.empty());
    e2e::Scratch s;
    s.configure();
    s.write("the.log", old);
    const auto r = e2e::run(s, {"/a", real.days, "the.log", real.type}, real.today);
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    Lines kept = text_lines(s.read("the.log"));
    ASSERT_GE(kept.size(), entry_lines(real.type));
    EXPECT_EQ(kept.front().rfind(real.first_kept, 0), 0u) << kept.front();
    kept.resize(kept.size() - entry_lines(real.type));
    Lines together = s.exists(real.archive) ? text_lines(s.read(real.archive)) : Lines{};
    together.insert(together.end(), kept.begin(), kept.end());
    EXPECT_EQ(together, text_lines(old));
  }
}

TEST(RealLogs, ALogOlderThanTheSaveDateIsLeftAlone) {
  const std::string old = read_file(shared_dir() + "/real-logs/TS/hpt-0.18-linux-1998.log");
  e2e::Scratch s;
  s.configure();
  s.write("hpt.log", old);
  const auto r = e2e::run(s, {"/a", "10", "hpt.log", "TS"}, "1998-06-30 12:00:00");
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_NE(r.out.find("was written to was 6 May 1998."), std::string::npos) << r.out;
  EXPECT_EQ(s.read("hpt.log"), old);
  EXPECT_FALSE(s.exists("300698.TS")) << "the stop leaves no archive file behind";
}

}  // namespace
