// Stream compressors as the archiver, through the built program: each run
// appends one member to OLDLOG.TYPE plus the compressor's suffix and
// removes the day's archive file, so the decompressor returns every
// trimmed line exactly once, in log order, and no day file is left. A
// compressor that fails, is killed, or is stopped together with the
// program leaves the compressed archive unchanged and the day's file for
// the next run, of that day or a later one: a run packs the earlier days'
// files first, oldest first.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <csignal>
#include <regex>
#include <string>
#include <vector>

#include "support/launcher.h"
#include "support/log_text.h"
#include "support/scratch.h"

namespace logweed {

namespace {

using logweed::test_support::crlf;
using logweed::test_support::Launch;
using logweed::test_support::launch;
using logweed::test_support::Result;
using logweed::test_support::run;
using logweed::test_support::Scratch;

// Two BinkleyTerm lines for each day of December from..to.
std::vector<std::string> days_of_lines(int from, int to) {
  std::vector<std::string> lines;
  for (int day = from; day <= to; ++day) {
    lines.push_back("+ " + std::to_string(day) + " Dec 10:00:00 BINK Begin, binkd/1.1a-115");
    lines.push_back(": " + std::to_string(day) + " Dec 10:00:07 BINK done (to 2:5020/52, OK, S/R: 1/0)");
  }
  return lines;
}

bool installed(const std::string& tool) {
  return run(test_support::tool("/", {"/bin/sh", "-c", "command -v " + tool})).exit_code == 0;
}

// What a shell command prints, run in dir.
Result shell_in(const std::string& dir, const std::string& cmd) {
  return run(test_support::tool(dir, {"/bin/sh", "-c", cmd}));
}

// The day files (DDMMYYY.TYPE) in the directory.
std::vector<std::string> day_files(const Scratch& s) {
  static const std::regex day_file("[0-9]{6,7}\\.[A-Z]{2}");
  std::vector<std::string> found;
  for (const std::string& name : s.listing()) {
    if (std::regex_match(name, day_file)) found.push_back(name);
  }
  return found;
}

void write_executable(const Scratch& s, const std::string& name, const std::string& content) {
  s.write(name, content);
  ::chmod(s.path(name).c_str(), 0755);
}

struct Compressor {
  const char* program;
  const char* options;
  const char* archive;     // what the runs append to
  const char* decompress;  // prints every member's content
};

const Compressor kCompressors[] = {
    {"gzip", "-9", "OLDLOG.BK.gz", "zcat OLDLOG.BK.gz"},
    {"pigz", "-p 2", "OLDLOG.BK.gz", "pigz -dc OLDLOG.BK.gz"},
    {"xz", "-6", "OLDLOG.BK.xz", "xzcat OLDLOG.BK.xz"},
    {"zstd", "-q -19", "OLDLOG.BK.zst", "zstdcat OLDLOG.BK.zst"},
    {"bzip2", "-9", "OLDLOG.BK.bz2", "bzcat OLDLOG.BK.bz2"},
    {"lzip", "-9", "OLDLOG.BK.lz", "lzip -dc OLDLOG.BK.lz"},
};

// Two runs on 22 December (keeping 7 days, then 3) and one on the 23rd
// (keeping 2): the decompressed archive is 10 to 20 December in order.
TEST(Compressors, RunsOfTwoDaysAppendEveryTrimmedLineOnceInOrderAndLeaveNoDayFile) {
  for (const Compressor& c : kCompressors) {
    SCOPED_TRACE(c.program);
    if (!installed(c.program)) {
      ADD_FAILURE() << c.program << " is not installed (scripts/deps.sh installs it)";
      continue;
    }
    Scratch s;
    s.write("LOGWEED.CFG", std::string("ARCHIVER ") + c.program + " " + c.options + "\n");
    s.write("binkd.log", crlf(days_of_lines(10, 21)));
    ::chmod(s.path("binkd.log").c_str(), 0640);
    const struct {
      const char* when;
      const char* days;
    } runs[] = {{"2026-12-22 12:00:00", "7"}, {"2026-12-22 13:00:00", "3"}, {"2026-12-23 12:00:00", "2"}};
    for (const auto& r : runs) {
      SCOPED_TRACE(r.when);
      Launch l = launch(s.dir(), {"/a", r.days, "binkd.log", "BK"}, r.when);
      l.umask_value = 0;
      const Result o = run(l);
      ASSERT_EQ(o.exit_code, 0) << o.describe();
      EXPECT_EQ(o.out, "");
      EXPECT_EQ(o.err, "");
      EXPECT_EQ(day_files(s), std::vector<std::string>{}) << "the day file goes once it is packed";
    }
    const Result unpacked = shell_in(s.dir(), c.decompress);
    ASSERT_EQ(unpacked.exit_code, 0) << unpacked.describe();
    EXPECT_EQ(unpacked.out, crlf(days_of_lines(10, 20)));
    EXPECT_EQ(s.read("binkd.log").substr(0, crlf(days_of_lines(21, 21)).size()), crlf(days_of_lines(21, 21)));
    struct stat st {};
    ASSERT_EQ(::stat(s.path(c.archive).c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u) << "no more readable than the log, whatever the umask";
  }
}

TEST(Compressors, TheDryRunTellsTheCommandAndWhereItsInputAndOutputGo) {
  Scratch s;
  s.write("LOGWEED.CFG", "ARCHIVER xz -9  -T1\n");
  s.write("binkd.log", crlf(days_of_lines(10, 21)));
  const Result o = run(launch(s.dir(), {"--dry-run", "/a", "7", "binkd.log", "BK"}));
  ASSERT_EQ(o.exit_code, 0) << o.describe();
  EXPECT_NE(o.out.find("\nWould run: /usr/bin/xz -9 -T1 -c, reading 2212126.BK, appending to OLDLOG.BK.xz, "
                       "then removing 2212126.BK\n"),
            std::string::npos)
      << o.out;
  EXPECT_EQ(s.listing(), (std::vector<std::string>{"LOGWEED.CFG", "binkd.log"}));
}

// A first run packs 10 to 14 December with the real gzip; a second run of
// the day finds gzip failing (a stand-in of that name in bin/, first along
// PATH); a third, with the real one again, packs the second run's lines
// as well, once.
TEST(Compressors, AFailedCompressorLeavesTheArchiveAsItWasAndTheDayFileForTheNextRun) {
  struct Case {
    const char* what;
    std::string script;
    std::string error;  // the line on standard error
  };
  const Case cases[] = {
      {"exits 3", "#!/bin/sh\ncat; exit 3\n", "LogWeed Shell Error: gzip exited with code 3"},
      {"killed after some output", "#!/bin/sh\nhead -c 30; kill -KILL $$\n",
       "LogWeed Shell Error: gzip was ended by signal 9 (Killed)"},
      {"its interpreter is missing", "#!/usr/local/bin/no-such-shell\ncat\n",
       "LogWeed Shell Error: cannot start {dir}/bin/gzip: its interpreter /usr/local/bin/no-such-shell, "
       "named on its #! line, is missing"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    s.write("binkd.log", crlf(days_of_lines(10, 21)));
    s.write("LOGWEED.CFG", "ARCHIVER /usr/bin/gzip\n");
    ASSERT_EQ(run(launch(s.dir(), {"/a", "7", "binkd.log", "BK"})).exit_code, 0);
    const std::string packed = s.read("OLDLOG.BK.gz");
    ASSERT_FALSE(packed.empty());

    write_executable(s, "bin/gzip", c.script);
    s.write("LOGWEED.CFG", "ARCHIVER gzip\n");
    const Result failed = run(launch(s.dir(), {"/a", "3", "binkd.log", "BK"}, "2026-12-22 13:00:00"));
    EXPECT_EQ(failed.exit_code, 11) << failed.describe();
    std::string error = c.error;
    if (const auto at = error.find("{dir}"); at != std::string::npos) error.replace(at, 5, s.dir());
    EXPECT_EQ(failed.err, error + "\n");
    EXPECT_EQ(s.read("OLDLOG.BK.gz"), packed) << "the compressed archive is cut back";
    EXPECT_EQ(s.read("2212126.BK"), crlf(days_of_lines(15, 18))) << "the day file stays";

    s.write("LOGWEED.CFG", "ARCHIVER /usr/bin/gzip\n");
    const Result again = run(launch(s.dir(), {"/a", "2", "binkd.log", "BK"}, "2026-12-22 14:00:00"));
    ASSERT_EQ(again.exit_code, 0) << again.describe();
    EXPECT_EQ(day_files(s), std::vector<std::string>{});
    // zcat would find the stand-in along PATH.
    EXPECT_EQ(shell_in(s.dir(), "/usr/bin/gzip -dc OLDLOG.BK.gz").out, crlf(days_of_lines(10, 19)));
  }
}

// The compressor failed on 20 and 21 December (each run's day file stays);
// the run of the 23rd packs both, oldest first, then its own: zcat gives
// every trimmed line once, in the log's order, and no day file is left.
TEST(Compressors, TheDayFilesAFailedCompressorLeftArePackedByALaterDaysRunOldestFirst) {
  Scratch s;
  s.write("binkd.log", crlf(days_of_lines(1, 21)));
  write_executable(s, "bin/gzip", "#!/bin/sh\ncat >/dev/null; exit 3\n");
  s.write("LOGWEED.CFG", "ARCHIVER gzip\n");
  const struct {
    const char* when;
    std::vector<std::string> left;  // the day files after the failed run
  } failing[] = {{"2026-12-20 12:00:00", {"2012126.BK"}}, {"2026-12-21 12:00:00", {"2012126.BK", "2112126.BK"}}};
  for (const auto& f : failing) {
    SCOPED_TRACE(f.when);
    const Result failed = run(launch(s.dir(), {"/a", "14", "binkd.log", "BK"}, f.when));
    EXPECT_EQ(failed.exit_code, 11) << failed.describe();
    EXPECT_EQ(day_files(s), f.left);
  }
  EXPECT_EQ(s.read("2012126.BK"), crlf(days_of_lines(1, 5)));
  EXPECT_EQ(s.read("2112126.BK"), crlf(days_of_lines(6, 6)));
  EXPECT_FALSE(s.exists("OLDLOG.BK.gz"));

  s.write("LOGWEED.CFG", "ARCHIVER /usr/bin/gzip\n");
  const Result good = run(launch(s.dir(), {"/a", "14", "binkd.log", "BK"}, "2026-12-23 12:00:00"));
  ASSERT_EQ(good.exit_code, 0) << good.describe();
  EXPECT_EQ(day_files(s), std::vector<std::string>{}) << "the day files are packed and go";
  EXPECT_FALSE(s.exists("OLDLOG.BK.gz.undo"));
  // zcat would find the stand-in along PATH.
  EXPECT_EQ(shell_in(s.dir(), "/usr/bin/gzip -dc OLDLOG.BK.gz").out, crlf(days_of_lines(1, 8)));
}

// A stop signal while the compressor works reaches it; the program ends
// once it has, with its half member cut off again. The log was replaced
// before: its trimmed lines stay in the day file.
TEST(Compressors, AStopSignalWhileTheCompressorRunsCutsOffItsMember) {
  for (const bool earlier : {false, true}) {
    SCOPED_TRACE(earlier ? "after an earlier member" : "no compressed archive yet");
    Scratch s;
    s.write("binkd.log", crlf(days_of_lines(10, 21)));
    if (earlier) s.write("OLDLOG.BK.gz", "an earlier member");
    write_executable(s, "bin/gzip", "#!/bin/sh\ncat; touch \"$0.started\"; exec sleep 30\n");
    s.write("LOGWEED.CFG", "ARCHIVER gzip\n");
    test_support::Running r(launch(s.dir(), {"/a", "7", "binkd.log", "BK"}));
    while (!s.exists("bin/gzip.started") && !r.ended_within(std::chrono::milliseconds(2))) {
    }
    ASSERT_TRUE(s.exists("bin/gzip.started")) << "the compressor never got its input";
    ASSERT_TRUE(r.send(SIGTERM));
    const Result o = r.finish();
    EXPECT_EQ(o.exit_code, 128 + SIGTERM) << o.describe();
    if (earlier) {
      EXPECT_EQ(s.read("OLDLOG.BK.gz"), "an earlier member");
    } else {
      EXPECT_FALSE(s.exists("OLDLOG.BK.gz"));
    }
    EXPECT_EQ(s.read("2212126.BK"), crlf(days_of_lines(10, 14)));
    EXPECT_EQ(s.read("binkd.log").substr(0, 10), crlf(days_of_lines(15, 15)).substr(0, 10));
  }
}

// The program is killed while its compressor works (the stand-in has
// written a half member, or a whole one, and waits); a later run of the day
// with the real gzip packs every trimmed line once, behind the earlier
// member, and the archive reads to its end.
TEST(Compressors, AKillWhileTheCompressorRunsPacksEveryLineOnceLater) {
  struct Case {
    const char* what;
    const char* packs;  // what the stand-in writes before it waits
  };
  const Case cases[] = {
      {"a half member", "/usr/bin/gzip -c | head -c 20"},
      {"a whole member", "/usr/bin/gzip -c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    s.write("binkd.log", crlf(days_of_lines(10, 21)));
    s.write("LOGWEED.CFG", "ARCHIVER /usr/bin/gzip\n");
    ASSERT_EQ(run(launch(s.dir(), {"/a", "9", "binkd.log", "BK"}, "2026-12-22 11:00:00")).exit_code, 0);
    ASSERT_FALSE(s.read("OLDLOG.BK.gz").empty());

    write_executable(
        s, "bin/gzip",
        std::string("#!/bin/sh\n") + c.packs + "\necho $$ > \"$0.tmp\"; mv \"$0.tmp\" \"$0.started\"; exec sleep 30\n");
    s.write("LOGWEED.CFG", "ARCHIVER gzip\n");
    test_support::Running r(launch(s.dir(), {"/a", "7", "binkd.log", "BK"}, "2026-12-22 12:00:00"));
    while (!s.exists("bin/gzip.started") && !r.ended_within(std::chrono::milliseconds(2))) {
    }
    ASSERT_TRUE(s.exists("bin/gzip.started")) << "the compressor never packed its input";
    ASSERT_TRUE(r.send(SIGKILL));
    r.finish();
    ::kill(std::stoi(s.read("bin/gzip.started")), SIGKILL);

    s.write("LOGWEED.CFG", "ARCHIVER /usr/bin/gzip\n");
    const Result good = run(launch(s.dir(), {"/a", "3", "binkd.log", "BK"}, "2026-12-22 13:00:00"));
    ASSERT_EQ(good.exit_code, 0) << good.describe();
    EXPECT_EQ(day_files(s), std::vector<std::string>{});
    EXPECT_FALSE(s.exists("OLDLOG.BK.gz.undo"));
    const Result unpacked = shell_in(s.dir(), "/usr/bin/gzip -dc OLDLOG.BK.gz");
    EXPECT_EQ(unpacked.exit_code, 0) << unpacked.err;
    EXPECT_EQ(unpacked.out, crlf(days_of_lines(10, 18)));
  }
}

// On a terminal the compressor's output still goes into the archive, not
// onto the screen, inside the Archiving Window and on the cleared screen
// alike.
TEST(Compressors, OnATerminalTheMemberGoesIntoTheArchiveNotOntoTheScreen) {
  for (const char* memory : {"0", "18446744073709551615"}) {
    SCOPED_TRACE(std::string("MEMORY ") + memory);
    Scratch s;
    s.write("LOGWEED.CFG", std::string("ARCHIVER gzip -9\nEXPLODING NO\nMEMORY ") + memory + "\n");
    s.write("binkd.log", crlf(days_of_lines(10, 21)));
    Launch l = launch(s.dir(), {"/a", "7", "binkd.log", "BK"});
    l.terminal = true;
    const Result o = run(l);
    ASSERT_EQ(o.exit_code, 0) << o.describe();
    EXPECT_EQ(o.out.find("\x1f\x8b"), std::string::npos) << "gzip's output reached the terminal";
    EXPECT_EQ(day_files(s), std::vector<std::string>{});
    EXPECT_EQ(shell_in(s.dir(), "zcat OLDLOG.BK.gz").out, crlf(days_of_lines(10, 14)));
  }
}

}  // namespace

}  // namespace logweed
