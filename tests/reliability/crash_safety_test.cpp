// Whenever a run is ended, the log is byte for byte either the old one or
// the complete new one, never a mix, and the next run continues from
// there. The program is killed (SIGKILL) and stopped (SIGTERM, SIGINT,
// SIGHUP) at points spread over a run on a 200 MB log.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <map>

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
using logweed::test_support::mask_memory_figures;
using logweed::test_support::Result;
using logweed::test_support::run;
using logweed::test_support::Running;
using logweed::test_support::Scratch;
using logweed::test_support::slurp;
using logweed::test_support::spit;
using logweed::test_support::text_lines;
using logweed::test_support::work_files_in;

constexpr int kKillsPerLog = 16;

struct Reference {
  std::uint64_t old_log = 0;
  std::uint64_t new_log = 0;  // after one uninterrupted run
  std::uint64_t twice = 0;    // after a second run over that
  std::uint64_t archive = 0;  // the archive of the first run
  microseconds duration{0};   // of an uninterrupted run
};

Launch trim(const Scratch& s, const std::string& type) { return launch(s.dir(), {"/a", "100", "LOG", type}); }

// Trims a copy of the log uninterrupted, in a directory of its own, twice.
Reference reference_runs(const std::string& type, const std::string& old_log) {
  Reference ref;
  Scratch s;
  rel::configure(s);
  copy_file(old_log, s.path("LOG"));
  ref.old_log = fingerprint(s.path("LOG"));
  const auto start = steady_clock::now();
  const Result first = run(trim(s, type));
  ref.duration = duration_cast<microseconds>(steady_clock::now() - start);
  EXPECT_EQ(first.exit_code, 0) << first.describe();
  ref.new_log = fingerprint(s.path("LOG"));
  ref.archive = fingerprint(s.path(archive_name(type)));
  const Result second = run(trim(s, type));
  EXPECT_EQ(second.exit_code, 0) << second.describe();
  ref.twice = fingerprint(s.path("LOG"));
  EXPECT_NE(ref.old_log, ref.new_log);
  EXPECT_NE(ref.new_log, ref.twice);
  // The moments to strike are spread over the shorter of two uninterrupted
  // runs: the first one may take longer than the rest.
  Scratch again;
  rel::configure(again);
  copy_file(old_log, again.path("LOG"));
  const auto start_again = steady_clock::now();
  EXPECT_EQ(run(trim(again, type)).exit_code, 0);
  ref.duration = std::min(ref.duration, duration_cast<microseconds>(steady_clock::now() - start_again));
  return ref;
}

std::map<std::string, std::uintmax_t> sizes_of(const Scratch& s, const std::vector<std::string>& names) {
  std::map<std::string, std::uintmax_t> sizes;
  for (const auto& n : names) {
    struct stat st {};
    ::lstat(s.path(n).c_str(), &st);
    sizes[n] = static_cast<std::uintmax_t>(st.st_size);
  }
  return sizes;
}

class KillAnywhere : public ::testing::TestWithParam<std::string> {};

TEST_P(KillAnywhere, LeavesTheOldLogOrTheCompleteNewOneAndTheNextRunFinishesTheJob) {
  const std::string type = GetParam();
  const std::string old_log = big_log(type, "200M");
  ASSERT_FALSE(old_log.empty());
  const Reference ref = reference_runs(type, old_log);
  ASSERT_FALSE(HasFailure());
  const microseconds run_length = ref.duration;

  int left_old = 0;
  int left_new = 0;
  int killed_while_running = 0;
  for (int i = 0; i < kKillsPerLog; ++i) {
    // From the start to a little past the run's measured length.
    const microseconds delay = run_length * 11 * i / (10 * (kKillsPerLog - 1));
    SCOPED_TRACE("SIGKILL after " + std::to_string(delay.count() / 1000) + " ms of a run of " +
                 std::to_string(run_length.count() / 1000) + " ms");
    Scratch s;
    rel::configure(s);
    copy_file(old_log, s.path("LOG"));
    {
      Running r(trim(s, type));
      if (!r.ended_within(delay) && r.send(SIGKILL)) ++killed_while_running;
      r.finish();
    }

    const std::uint64_t now = fingerprint(s.path("LOG"));
    const bool old_one = now == ref.old_log;
    ASSERT_TRUE(old_one || now == ref.new_log) << "the log is neither the old one nor the complete new one";
    ++(old_one ? left_old : left_new);

    // The next run passes over the work files the killed one left, and
    // neither reads nor deletes them.
    const auto leftovers = work_files_in(s.dir());
    const auto leftover_sizes = sizes_of(s, leftovers);
    const Result next = run(trim(s, type));
    ASSERT_EQ(next.exit_code, 0) << next.describe();
    EXPECT_EQ(fingerprint(s.path("LOG")), old_one ? ref.new_log : ref.twice);
    if (old_one) {
      EXPECT_EQ(fingerprint(s.path(archive_name(type))), ref.archive);
    }
    EXPECT_EQ(work_files_in(s.dir()), leftovers);
    EXPECT_EQ(sizes_of(s, leftovers), leftover_sizes);
  }
  std::printf("[ %s ] %d kills, %d while running: %d left the old log, %d the new one\n", type.c_str(), kKillsPerLog,
              killed_while_running, left_old, left_new);
  RecordProperty("kills", kKillsPerLog);
  RecordProperty("killed_while_running", killed_while_running);
  RecordProperty("left_old", left_old);
  RecordProperty("left_new", left_new);
}

INSTANTIATE_TEST_SUITE_P(BothLineForms, KillAnywhere, ::testing::Values("BK", "DB"),
                         [](const ::testing::TestParamInfo<std::string>& p) { return p.param; });

TEST(StopSignals, EndTheRunWithTheirExitCodeTheLogWholeAndNoWorkFileLeft) {
  const std::string old_log = big_log("BK", "200M");
  ASSERT_FALSE(old_log.empty());
  const Reference ref = reference_runs("BK", old_log);
  ASSERT_FALSE(HasFailure());
  int by_handler = 0;
  int sent_in_all = 0;
  for (int sig : {SIGTERM, SIGINT, SIGHUP}) {
    // The start-up, where the work files are made, has a test of its own.
    for (int tenth : {1, 3, 6, 9}) {
      const microseconds delay = ref.duration * tenth / 10 + microseconds(3000);
      SCOPED_TRACE(std::string(strsignal(sig)) + " after " + std::to_string(delay.count() / 1000) + " ms");
      Scratch s;
      rel::configure(s);
      copy_file(old_log, s.path("LOG"));
      Running r(trim(s, "BK"));
      const bool sent = !r.ended_within(delay) && r.send(sig);
      sent_in_all += sent ? 1 : 0;
      const Result o = r.finish();
      const std::uint64_t now = fingerprint(s.path("LOG"));
      if (o.exit_code == 0) {
        EXPECT_EQ(now, ref.new_log) << "finished before the signal";
      } else if (o.signal != 0) {
        // Before the program had set up its handler, so before it had
        // touched any file.
        EXPECT_EQ(o.signal, sig) << o.describe();
        EXPECT_EQ(now, ref.old_log);
      } else {
        EXPECT_TRUE(sent);
        EXPECT_EQ(o.exit_code, 128 + sig) << o.describe();
        EXPECT_TRUE(now == ref.old_log || now == ref.new_log) << "the log is neither old nor new";
        ++by_handler;
      }
      EXPECT_TRUE(work_files_in(s.dir()).empty()) << ::testing::PrintToString(work_files_in(s.dir()));
    }
  }
  std::printf("[ BK ] %d stop signals sent, %d ended a run through its handler\n", sent_in_all, by_handler);
  RecordProperty("signals_ending_a_run", by_handler);
}

// A stop signal that comes while a work file is being created: the file
// exists before its name is known to the signal handler. Sweeps a short
// run (its first 12 ms at most) in steps of 20 microseconds.
TEST(StopSignals, WhileTheWorkFilesAreMadeLeavesNoneBehind) {
  std::string log;
  for (int day = 10; day <= 22; ++day) log += day_block("BK", day, 5, "entry");
  Scratch timing;
  rel::configure(timing);
  spit(timing.path("LOG"), log);
  const auto start = steady_clock::now();
  ASSERT_EQ(run(launch(timing.dir(), {"/a", "7", "LOG", "BK"})).exit_code, 0);
  const auto run_length = std::min(duration_cast<microseconds>(steady_clock::now() - start), microseconds(12000));
  int left_behind = 0;
  int runs = 0;
  for (microseconds delay{0}; delay < run_length; delay += microseconds(20), ++runs) {
    Scratch s;
    rel::configure(s);
    spit(s.path("LOG"), log);
    Running r(launch(s.dir(), {"/a", "7", "LOG", "BK"}));
    if (!r.ended_within(delay)) r.send(SIGTERM);
    r.finish();
    if (!work_files_in(s.dir()).empty()) ++left_behind;
  }
  EXPECT_EQ(left_behind, 0) << "of " << runs << " runs signalled";
}

// A small log for the cases that need no size: the signal comes from the
// archiver, so after the replacement and before the archive is taken.
std::string small_log(const std::string& type) {
  std::string log;
  for (int day = 10; day <= 22; ++day) log += day_block(type, day, 40, "entry");
  return log;
}

using logweed::rel::Trimmed;

TEST(StopSignals, ASignalWhileTheArchiverRunsFindsTheLogTrimmedAndTheArchiveKept) {
  const std::string log = small_log("DB");
  const Trimmed want = rel::trim_plainly(log, "DB");
  for (int sig : {SIGTERM, SIGINT, SIGHUP, SIGKILL}) {
    SCOPED_TRACE(strsignal(sig));
    Scratch s;
    rel::configure(s);
    spit(s.path("LOG"), log);
    Launch l = launch(s.dir(), {"/a", "7", "LOG", "DB"});
    l.env = {{"STUB_SIGNAL_PARENT", std::to_string(sig)}};
    const Result o = run(l);
    EXPECT_EQ(o.exit_code, 128 + sig) << o.describe();
    EXPECT_EQ(mask_memory_figures(slurp(s.path("LOG"))), want.log);
    EXPECT_EQ(slurp(s.path(archive_name("DB"))), want.archive);
    if (sig != SIGKILL) {
      EXPECT_TRUE(work_files_in(s.dir()).empty());
    } else {
      const auto next = run(launch(s.dir(), {"/a", "7", "LOG", "DB"}));
      EXPECT_EQ(next.exit_code, 0) << next.describe();
    }
  }
}

// The state of a process by its /proc entry: R, S, D, Z..., or 0 when there
// is none.
char process_state(pid_t pid) {
  // Read as a stream: /proc files tell no size.
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  std::getline(in, stat);
  const std::size_t paren = stat.rfind(')');
  return paren == std::string::npos || paren + 2 >= stat.size() ? '\0' : stat[paren + 2];
}

// A stop signal while a slow archiver works is passed on to it, and the
// program ends only once the archiver has: nothing goes on working on the
// archive file behind its back. On a terminal the archiver writes into the
// Archiving Window; without one it has the program's own output.
TEST(StopSignals, ASignalWhileTheArchiverRunsReachesItAndIsWaitedFor) {
  const std::string log = small_log("BK");
  for (bool terminal : {false, true}) {
    for (int sig : {SIGTERM, SIGHUP}) {
      SCOPED_TRACE(std::string(strsignal(sig)) + (terminal ? ", on a terminal" : ", no terminal"));
      Scratch s;
      rel::configure(s);
      spit(s.path("LOG"), log);
      Launch l = launch(s.dir(), {"/a", "7", "LOG", "BK"});
      l.terminal = terminal;
      l.env = {
          {"STUB_PID_FILE", s.path("stub.pid")}, {"STUB_SLEEP_MS", "4000"}, {"STUB_DONE_FILE", s.path("stub.done")}};
      Running r(l);
      while (!exists(s.path("stub.pid")) && !r.ended_within(milliseconds(2))) {
      }
      ASSERT_TRUE(exists(s.path("stub.pid"))) << "the archiver never started";
      const pid_t stub = static_cast<pid_t>(std::stol(slurp(s.path("stub.pid"))));
      ASSERT_TRUE(r.send(sig));
      const Result o = rel::wait_for_end(r);
      EXPECT_EQ(o.exit_code, 128 + sig) << o.describe();
      // Gone, or a zombie not yet reaped: it does no more work.
      const char state = process_state(stub);
      EXPECT_TRUE(state == '\0' || state == 'Z') << "the archiver goes on (state " << state << ")";
      EXPECT_FALSE(exists(s.path("stub.done"))) << "the archiver was not stopped: it finished its work";
      EXPECT_TRUE(work_files_in(s.dir()).empty());
      // The log was replaced before the archiver started: its lines stay archived.
      EXPECT_TRUE(rel::each_line_once(text_lines(log), {slurp(s.path("LOG")), slurp(s.path(archive_name("BK")))}));
      if (state != '\0' && state != 'Z') ::kill(stub, SIGKILL);
    }
  }
}

// A run of the same day finds the archive file that an earlier run left
// (its archiver failed, or it was killed after the replacement): the lines
// in it were taken from the log and no archiver has them yet, so they stay.
TEST(NextRun, KeepsTheLinesOfAnArchiveThatNoArchiverTook) {
  const std::string log = small_log("BK");
  struct Case {
    const char* what;
    std::pair<std::string, std::string> env;
    int exit_code;
  };
  const Case cases[] = {
      {"the archiver failed", {"STUB_EXIT", "3"}, 11},
      {"the run was killed before the archiver finished",
       {"STUB_SIGNAL_PARENT", std::to_string(SIGKILL)},
       128 + SIGKILL},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    rel::configure(s);
    spit(s.path("LOG"), log);
    Launch first = launch(s.dir(), {"/a", "7", "LOG", "BK"});
    first.env = {c.env};
    EXPECT_EQ(run(first).exit_code, c.exit_code);
    const std::string archived = slurp(s.path(archive_name("BK")));
    ASSERT_FALSE(archived.empty());
    // The same day, the archiver working again.
    const auto again = run(launch(s.dir(), {"/a", "7", "LOG", "BK"}));
    EXPECT_EQ(again.exit_code, 0) << again.describe();
    const auto still = text_lines(slurp(s.path(archive_name("BK"))));
    const auto before = text_lines(archived);
    EXPECT_TRUE(still.size() >= before.size() && std::equal(before.begin(), before.end(), still.begin()))
        << before.size() << " lines archived by the first run, " << still.size() << " on disk now";
  }
}

}  // namespace

}  // namespace logweed
