// A run that ends with the log unchanged (one of the two stops, an error,
// a stop signal before the replacement) leaves the day's archive file as
// it found it: absent if it was absent, otherwise exactly the earlier
// run's bytes. Otherwise the lines it wrote would be both in the log and
// in the archive. A run killed at any step of packing the day's file into
// a compressed archive and removing it leaves what the next run of the day
// needs to lose and double no line.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <regex>

#include "reliability/reliability_support.h"

namespace logweed {

namespace {

using namespace std::chrono;
using logweed::test_support::archive_name;
using logweed::test_support::big_log;
using logweed::test_support::copy_file;
using logweed::test_support::day_block;
using logweed::test_support::exists;
using logweed::test_support::fingerprint;
using logweed::test_support::Launch;
using logweed::test_support::launch;
using logweed::test_support::names_in;
using logweed::test_support::Result;
using logweed::test_support::run;
using logweed::test_support::Running;
using logweed::test_support::Scratch;
using logweed::test_support::slurp;
using logweed::test_support::spit;
using logweed::test_support::text_lines;
using logweed::test_support::work_files_in;

std::string days_of(const std::string& type, int from, int to, const std::string& tag) {
  std::string log;
  for (int day = from; day <= to; ++day) log += day_block(type, day, 40, tag);
  return log;
}

// Archive files of any day: DDMMYYY.TYPE.
std::vector<std::string> archive_files_in(const std::string& dir) {
  std::vector<std::string> found;
  for (const std::string& name : names_in(dir)) {
    if (std::regex_match(name, std::regex("[0-9]{7}\\.[A-Z]{2}"))) found.push_back(name);
  }
  return found;
}

// A failed archiver leaves its lines in the archive file. A stop of the
// same day on another log of the type (it shares the archive file), then a
// good run on that log follow. Every line of both logs is in its log or
// the archive once.
TEST(ArchivePutBack, AFailedArchiverThenAStopThenAGoodRunDoubleNoLine) {
  struct Case {
    const char* what;
    std::string idle;  // the other log
    std::vector<std::string> stop, good;
  };
  const Case cases[] = {
      {"stop: the save date reaches today",
       days_of("BK", 10, 21, "idle"),
       {"/a", "0", "IDLE", "BK"},
       {"/a", "7", "IDLE", "BK"}},
      {"stop: the log ends before the save date",
       days_of("BK", 1, 10, "idle"),
       {"/a", "7", "IDLE", "BK"},
       {"/a", "16", "IDLE", "BK"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    rel::configure(s);
    const std::string log = days_of("BK", 10, 22, "busy");
    spit(s.path("LOG"), log);
    spit(s.path("IDLE"), c.idle);
    Launch first = launch(s.dir(), {"/a", "7", "LOG", "BK"});
    first.env = {{"STUB_EXIT", "3"}};
    const Result failed = run(first);
    ASSERT_EQ(failed.exit_code, 11) << failed.describe();
    const std::string archived = slurp(s.path(archive_name("BK")));
    ASSERT_FALSE(archived.empty());
    const Result stopped = run(launch(s.dir(), c.stop));
    ASSERT_EQ(stopped.exit_code, 0) << stopped.describe();
    ASSERT_NE(stopped.out.find("your log"), std::string::npos) << "no stop: " << stopped.describe();
    EXPECT_TRUE(slurp(s.path("IDLE")) == c.idle);
    EXPECT_TRUE(slurp(s.path(archive_name("BK"))) == archived) << "the stop changed the archive file";
    const Result good = run(launch(s.dir(), c.good));
    ASSERT_EQ(good.exit_code, 0) << good.describe();
    std::vector<std::string> lines = text_lines(log);
    const std::vector<std::string> idle_lines = text_lines(c.idle);
    lines.insert(lines.end(), idle_lines.begin(), idle_lines.end());
    EXPECT_TRUE(
        rel::each_line_once(lines, {slurp(s.path("LOG")), slurp(s.path("IDLE")), slurp(s.path(archive_name("BK")))}));
  }
}

// A log the mailer has not written to for a week: each night's run stops,
// and no night leaves a copy of the log beside it.
TEST(ArchivePutBack, AnIdleLogTrimmedThreeNightsLeavesNoArchiveFile) {
  Scratch s;
  rel::configure(s);
  const std::string log = days_of("BK", 1, 10, "idle");
  spit(s.path("LOG"), log);
  for (const char* night : {"2026-12-22 03:30:00", "2026-12-23 03:30:00", "2026-12-24 03:30:00"}) {
    SCOPED_TRACE(night);
    Launch l = launch(s.dir(), {"/a", "7", "LOG", "BK"});
    l.when = night;
    const Result o = run(l);
    EXPECT_EQ(o.exit_code, 0) << o.describe();
    EXPECT_NE(o.out.find("You are trying to trim your log from"), std::string::npos) << o.describe();
    EXPECT_EQ(archive_files_in(s.dir()), std::vector<std::string>{});
    EXPECT_TRUE(slurp(s.path("LOG")) == log);
  }
}

// An earlier run of the day left its archive file (its archiver failed):
// a stop and a SIGINT in the search leave it byte for byte; with none
// there before, none is left. (Error stops: see the rotation tests.)
TEST(ArchivePutBack, TheArchiveFileOfTheDayKeepsItsBytesThroughAStopAndASignal) {
  const std::string earlier = days_of("BK", 1, 3, "taken by an earlier run");
  const std::string idle = days_of("BK", 5, 10, "idle");
  const std::string big = big_log("BK", "200M");
  struct Case {
    const char* what;
    bool earlier_file;
    bool big_log;  // the signal needs a search that lasts
    std::vector<std::string> args;
    int signal;
    int exit_code;
  };
  const Case cases[] = {
      {"a stop", true, false, {"/a", "7", "LOG", "BK"}, 0, 0},
      {"a stop, no file before", false, false, {"/a", "7", "LOG", "BK"}, 0, 0},
      {"SIGINT in the search", true, true, {"/a", "100", "LOG", "BK"}, SIGINT, 128 + SIGINT},
      {"SIGINT in the search, no file before", false, true, {"/a", "100", "LOG", "BK"}, SIGINT, 128 + SIGINT},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if (c.big_log) {
      ASSERT_FALSE(big.empty()) << "the log generator failed";
    }
    Scratch s;
    rel::configure(s);
    if (c.big_log) {
      copy_file(big, s.path("LOG"));
    } else {
      spit(s.path("LOG"), idle);
    }
    const std::uint64_t log_before = fingerprint(s.path("LOG"));
    const std::string archive = s.path(archive_name("BK"));
    if (c.earlier_file) spit(archive, earlier);
    Running r(launch(s.dir(), c.args));
    if (c.signal != 0) {
      const std::uint64_t before = c.earlier_file ? earlier.size() : 0;
      bool sent = false;
      while (!sent && !r.ended_within(microseconds(200))) {
        struct stat st {};
        if (::stat(archive.c_str(), &st) == 0 && static_cast<std::uint64_t>(st.st_size) > before + (1 << 20))
          sent = r.send(c.signal);
      }
      ASSERT_TRUE(sent) << "the run ended before the archive grew";
    }
    const Result o = r.finish();
    EXPECT_EQ(o.exit_code, c.exit_code) << o.describe();
    EXPECT_EQ(fingerprint(s.path("LOG")), log_before);
    if (c.earlier_file) {
      EXPECT_TRUE(exists(archive) && slurp(archive) == earlier) << "the earlier archive file was changed";
    } else {
      EXPECT_FALSE(exists(archive)) << "the run left its archive file";
    }
    EXPECT_TRUE(work_files_in(s.dir()).empty());
  }
}

// An earlier run of the day left lines in the archive file (its archiver
// failed); a run on another log of the type is killed while it archives;
// then a good run on that log. The kill leaves the archive file longer, but
// the record beside it tells the next run how long it was: every line of
// both logs ends up once in its log or in the archive.
TEST(ArchivePutBack, AKillWhileArchivingBehindAnEarlierArchiveOfTheDayDoublesNoLine) {
  const std::string big = big_log("BK", "200M");
  ASSERT_FALSE(big.empty()) << "the log generator failed";
  Scratch s;
  rel::configure(s);
  const std::string first_log = days_of("BK", 10, 22, "first");
  spit(s.path("FIRST"), first_log);
  Launch failing = launch(s.dir(), {"/a", "7", "FIRST", "BK"});
  failing.env = {{"STUB_EXIT", "3"}};
  ASSERT_EQ(run(failing).exit_code, 11);
  const std::string archive = s.path(archive_name("BK"));
  const std::string earlier = slurp(archive);
  ASSERT_FALSE(earlier.empty());

  copy_file(big, s.path("LOG"));
  Running r(launch(s.dir(), {"/a", "100", "LOG", "BK"}));
  bool killed = false;
  while (!killed && !r.ended_within(microseconds(200))) {
    struct stat st {};
    if (::stat(archive.c_str(), &st) == 0 && static_cast<std::uint64_t>(st.st_size) > earlier.size() + (8 << 20))
      killed = r.send(SIGKILL);
  }
  ASSERT_TRUE(killed) << "the run ended before the archive grew";
  r.finish();
  EXPECT_TRUE(exists(archive + ".undo")) << "the killed run left no record";

  const Result good = run(launch(s.dir(), {"/a", "100", "LOG", "BK"}));
  ASSERT_EQ(good.exit_code, 0) << good.describe();
  // The same log trimmed alone, for the lines it archives.
  Scratch plain;
  rel::configure(plain);
  copy_file(big, plain.path("LOG"));
  ASSERT_EQ(run(launch(plain.dir(), {"/a", "100", "LOG", "BK"})).exit_code, 0);
  EXPECT_TRUE(slurp(archive) == earlier + slurp(plain.path(archive_name("BK"))))
      << "the archive is not the earlier lines and the log's old part";
  EXPECT_EQ(fingerprint(s.path("LOG")), fingerprint(plain.path("LOG")));
  EXPECT_FALSE(exists(archive + ".undo"));
}

// The program killed right after each step of packing the day's file into
// the compressed archive and removing it, in turn (SIGKILL, as a power cut
// would end it, at a seam of the test build), then the next run of the day
// on the log: every line of the log is once in the kept log or the
// archive, no day file or record is left, and the archive reads to its
// end. (Killed after the day's file went but before the record that could
// cut the archive back did, the next run's new day file, given the removed
// one's inode as ext4 does, was taken for the packed one: the archive was
// cut back to nothing.)
TEST(ArchivePutBack, AKillAtEachStepOfPackingThenTheNextRunOfTheDayLoseAndDoubleNoLine) {
  const std::string day = archive_name("BK");
  struct Step {
    const char* what;
    std::string seam;
  };
  const Step steps[] = {
      {"the compressed archive's record written", "close RUN OLDLOG.BK.gz.undo"},
      {"the compressor about to start", "spawn RUN gzip"},
      {"the member synced", "fsync RUN OLDLOG.BK.gz"},
      {"the compressed archive closed", "close RUN OLDLOG.BK.gz"},
      {"the day's file removed", "remove RUN " + day},
      {"the record removed", "remove RUN OLDLOG.BK.gz.undo"},
  };
  const std::string log = days_of("BK", 10, 22, "kept once");
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    Scratch s;
    spit(s.path("LOGWEED.CFG"), "ARCHIVER /usr/bin/gzip\r\n");
    spit(s.path("LOG"), log);
    Launch killed = launch(s.dir(), {"/a", "9", "LOG", "BK"}, "2026-12-22 11:00:00");
    killed.program = RELIABILITY_FAILING_CALLS_BIN;
    killed.env = {{"LOGWEED_TEST_FAULTS", step.seam + " kill -KILL $PPID"}};
    const Result first = rel::run_to_end(killed);
    ASSERT_EQ(first.signal, SIGKILL) << "not killed at the step: " << first.describe();

    const Result next = rel::run_to_end(launch(s.dir(), {"/a", "7", "LOG", "BK"}, "2026-12-22 12:00:00"));
    ASSERT_EQ(next.exit_code, 0) << next.describe();
    const Result unpacked = run(test_support::tool(s.dir(), {"/usr/bin/gzip", "-dc", "OLDLOG.BK.gz"}));
    EXPECT_EQ(unpacked.exit_code, 0) << "the archive does not read to its end: " << unpacked.err;
    EXPECT_TRUE(rel::each_line_once(text_lines(log), {slurp(s.path("LOG")), unpacked.out}));
    EXPECT_EQ(archive_files_in(s.dir()), std::vector<std::string>{}) << "a day file is left";
    EXPECT_FALSE(exists(s.path("OLDLOG.BK.gz.undo")));
    EXPECT_FALSE(exists(s.path(day + ".undo")));
  }
}

// A run of the 21st killed right before its replacement (its day file
// written and closed, the log as it was): the run of the 22nd finds that
// day's file and its record, and its lines, still in the log, go from it
// before anything is packed. They are packed once, from the 22nd's own
// day file, and the earlier file goes.
TEST(ArchivePutBack, AnEarlierDaysFileOfARunKilledBeforeItsReplacementIsPackedWithoutTheLogsLines) {
  Scratch s;
  spit(s.path("LOGWEED.CFG"), "ARCHIVER /usr/bin/gzip\r\n");
  const std::string log = days_of("BK", 10, 22, "kept once");
  spit(s.path("LOG"), log);
  Launch killed = launch(s.dir(), {"/a", "7", "LOG", "BK"}, "2026-12-21 12:00:00");
  killed.program = RELIABILITY_FAILING_CALLS_BIN;
  killed.env = {{"LOGWEED_TEST_FAULTS", "close RUN 2112126.BK kill -KILL $PPID"}};
  const Result first = rel::run_to_end(killed);
  ASSERT_EQ(first.signal, SIGKILL) << first.describe();
  ASSERT_TRUE(slurp(s.path("LOG")) == log) << "killed after the replacement";
  ASSERT_TRUE(exists(s.path("2112126.BK.undo")));

  const Result next = rel::run_to_end(launch(s.dir(), {"/a", "7", "LOG", "BK"}, "2026-12-22 12:00:00"));
  ASSERT_EQ(next.exit_code, 0) << next.describe();
  const Result unpacked = run(test_support::tool(s.dir(), {"/usr/bin/gzip", "-dc", "OLDLOG.BK.gz"}));
  EXPECT_EQ(unpacked.exit_code, 0) << unpacked.err;
  EXPECT_TRUE(rel::each_line_once(text_lines(log), {slurp(s.path("LOG")), unpacked.out}));
  EXPECT_EQ(archive_files_in(s.dir()), std::vector<std::string>{}) << "a day file is left";
  EXPECT_FALSE(exists(s.path("2112126.BK.undo")));
}

// Two logs of one type that start alike share the day's archive file: the
// second run's lines are its own, never taken for the first run's.
TEST(ArchivePutBack, TwoLogsThatStartAlikeEachArchiveTheirOwnLines) {
  Scratch s;
  rel::configure(s);
  const std::string log = days_of("BK", 10, 22, "same");
  spit(s.path("ONE"), log);
  spit(s.path("TWO"), log);
  ASSERT_EQ(run(launch(s.dir(), {"/a", "7", "ONE", "BK"})).exit_code, 0);
  const std::string once = slurp(s.path(archive_name("BK")));
  ASSERT_FALSE(once.empty());
  ASSERT_EQ(run(launch(s.dir(), {"/a", "7", "TWO", "BK"})).exit_code, 0);
  EXPECT_TRUE(slurp(s.path(archive_name("BK"))) == once + once);
}

}  // namespace

}  // namespace logweed
