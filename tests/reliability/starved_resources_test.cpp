// Runs starved of system resources: descriptors, the file size limit,
// memory, a standard output that accepts nothing, and an archiver whose
// child never stops writing to the terminal. Each run either trims as
// under normal conditions or ends in an error stop with its message, exit
// code and reason, the log unchanged, no work file left and the archive
// file as before the run; never a crash, a hang or a silent success.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <sstream>

#include "reliability/reliability_support.h"
#include "support/error_lines.h"

namespace logweed {

namespace {

using namespace test_support::error_lines;

using namespace std::chrono;
using logweed::test_support::archive_name;
using logweed::test_support::day_block;
using logweed::test_support::Launch;
using logweed::test_support::launch;
using logweed::test_support::mask_memory_figures;
using logweed::test_support::ResourceLimit;
using logweed::test_support::Result;
using logweed::test_support::run;
using logweed::test_support::Running;
using logweed::test_support::Scratch;
using logweed::test_support::Sink;
using logweed::test_support::work_files_in;

const char* const kAfterReplacement =
    " (after the replacement: the log is trimmed, but what reached the old file meanwhile may be missing)";

// The error stops a starved run can meet, with their exit codes.
struct KnownStop {
  std::string line;
  int exit_code;
};
const KnownStop kStops[] = {
    {kLogOpen, 2}, {kTempOpen, 3}, {kArchiveOpen, 4}, {kNoConfig, 5}, {kWorkFile, 12},
};

// A run stands this long at most before it counts as hanging.
constexpr auto kHang = seconds(60);

// About 130 KB: five days to archive, eight to keep.
std::string sample_log() {
  std::string s;
  for (int day = 10; day <= 22; ++day) s += day_block("BK", day, 180, "entry");
  return s;
}

// What the run finds in its directory.
struct Layout {
  std::string log = sample_log();
  std::string masks;            // LOGWEED.MSK; none when empty
  std::string earlier_archive;  // the day's archive file an earlier run left; none when empty
  const char* what = "";
};

void lay_out(const Scratch& s, const Layout& layout) {
  rel::configure(s);
  s.write("LOG", layout.log);
  if (!layout.masks.empty()) s.write("LOGWEED.MSK", layout.masks);
  if (!layout.earlier_archive.empty()) s.write(archive_name("BK"), layout.earlier_archive);
}

// The log and the archive file as a run left them.
struct Files {
  std::string log;
  bool archive_exists = false;
  std::string archive;
  bool operator==(const Files&) const = default;
};

Files files_in(const Scratch& s) {
  return {mask_memory_figures(s.read("LOG")), s.exists(archive_name("BK")), s.read(archive_name("BK"))};
}

Files as_found(const Layout& layout) { return {layout.log, !layout.earlier_archive.empty(), layout.earlier_archive}; }

Files trimmed_plainly(const Layout& layout) {
  Scratch s;
  lay_out(s, layout);
  const Result o = run(launch(s.dir(), {"/a", "7", "LOG", "BK"}));
  EXPECT_EQ(o.exit_code, 0) << o.describe();
  return files_in(s);
}

struct Tally {
  int trims = 0;
  int stops = 0;
  int archiver_failures = 0;
};

// A starved run ended in one of the ways it may: trimmed exactly as in plain
// conditions, or an error stop naming the reason, with the files as they
// were before the run (after the replacement, as a trim left them); or,
// where the reason may keep the archiver from starting (archiver_reason),
// trimmed with the archiver's failure reported.
void expect_trim_or_stop(const Result& o, const Scratch& s, const Layout& layout, const Files& plain,
                         const std::string& reason, Tally& tally, const char* archiver_reason = nullptr) {
  EXPECT_TRUE(work_files_in(s.dir()).empty()) << o.describe();
  const Files now = files_in(s);
  if (o.exit_code == 0) {
    ++tally.trims;
    EXPECT_EQ(o.out, "") << o.describe();
    EXPECT_EQ(o.err, "") << o.describe();
    EXPECT_TRUE(now == plain) << "a trim, unlike the plain one\n" << o.describe();
    return;
  }
  if (o.exit_code == 11 && archiver_reason != nullptr) {
    ++tally.archiver_failures;
    EXPECT_EQ(o.err.rfind("LogWeed Shell Error: cannot start ", 0), 0u) << o.describe();
    EXPECT_TRUE(o.err.ends_with(std::string(": ") + archiver_reason + "\n")) << o.describe();
    EXPECT_TRUE(now == plain) << "the archiver failed, but the trim is unlike the plain one\n" << o.describe();
    return;
  }
  ++tally.stops;
  const KnownStop* stop = nullptr;
  for (const KnownStop& k : kStops) {
    if (o.err.rfind(k.line, 0) == 0) stop = &k;
  }
  ASSERT_NE(stop, nullptr) << "no error stop\n" << o.describe();
  EXPECT_EQ(o.exit_code, stop->exit_code) << o.describe();
  const std::string detail = o.err.substr(std::string(stop->line).size());
  EXPECT_EQ(detail.rfind("logweed: ", 0), 0u) << o.describe();
  // After the replacement the detail says the log is trimmed after all.
  const std::string tail = reason + (now == as_found(layout) ? "" : kAfterReplacement) + "\n";
  EXPECT_TRUE(detail.size() > tail.size() && detail.ends_with(tail) && detail.find('\n') == detail.size() - 1)
      << "the detail line does not end with \"" << tail << "\"\n"
      << o.describe();
  EXPECT_EQ(o.out, "") << o.describe();
  EXPECT_TRUE(now == as_found(layout) || now == plain)
      << "the log or the archive file is neither as found nor as trimmed\n"
      << o.describe();
  // Only the error that may come after the replacement leaves a trimmed log.
  if (now != as_found(layout)) {
    EXPECT_EQ(stop->line, std::string(kWorkFile)) << o.describe();
  }
}

const Layout kLayouts[] = {
    {sample_log(), "line 17\r\n", "", "masks, no archive file yet"},
    {sample_log(), "", day_block("BK", 9, 40, "earlier run"), "an earlier run's archive file"},
};

// --- descriptors

TEST(TooFewDescriptors, EveryLimitEndsInATrimOrAnErrorStopWithNothingLeftBehind) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "the sanitizers need descriptors of their own: their vptr check probes memory through a pipe, "
                  "the leak check reads /proc at the end";
#endif
  // From the fewest the clock's library can start with up to enough for a trim;
  // each open of the run fails at one of them, the archive file's two and
  // its lock (`ulimit -n 8`) among them.
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(layout.what);
    const Files plain = trimmed_plainly(layout);
    Tally tally;
    for (int limit = 5; limit <= 20; ++limit) {
      SCOPED_TRACE("ulimit -n " + std::to_string(limit));
      Scratch s;
      lay_out(s, layout);
      Launch l = launch(s.dir(), {"/a", "7", "LOG", "BK"});
      l.limits = {{RLIMIT_NOFILE, static_cast<std::uint64_t>(limit)}};
      const Result o = rel::run_to_end(l);
      expect_trim_or_stop(o, s, layout, plain, ": Too many open files", tally);
    }
    EXPECT_GT(tally.stops, 3);
    EXPECT_GT(tally.trims, 0);
  }
}

// --- the file size limit

TEST(FileSizeLimit, AWorkFileOrArchiveOverTheLimitStopsWithErrorElevenAndNothingLeftBehind) {
  // Below the earlier archive file, within the archived part (about 36 KB),
  // within the kept part (about 58 KB), and room enough.
  const std::uint64_t limits[] = {1000, 4096, 20000, 45000, 1u << 20};
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(layout.what);
    const Files plain = trimmed_plainly(layout);
    Tally tally;
    for (const std::uint64_t limit : limits) {
      SCOPED_TRACE("file size limit " + std::to_string(limit));
      Scratch s;
      lay_out(s, layout);
      Launch l = launch(s.dir(), {"/a", "7", "LOG", "BK"});
      l.limits = {{RLIMIT_FSIZE, limit}};
      const Result o = rel::run_to_end(l);
      EXPECT_NE(o.signal, SIGXFSZ) << o.describe();
      expect_trim_or_stop(o, s, layout, plain, ": File too large", tally);
      if (o.exit_code != 0) {
        EXPECT_EQ(o.exit_code, 12) << o.describe();
        EXPECT_TRUE(files_in(s) == as_found(layout)) << o.describe();
      }
    }
    EXPECT_EQ(tally.trims, 1);
  }
}

// --- standard output that takes nothing

// The run's answers on standard output, and what each finds in its directory.
struct Answer {
  const char* what;
  std::vector<std::string> args;
  std::string log;
};

std::string days(int from, int to) {
  std::string log;
  for (int day = from; day <= to; ++day) log += day_block("BK", day, 40, "entry");
  return log;
}

const Answer kAnswers[] = {
    {"the stop lines: the log ends before the save date", {"/a", "7", "LOG", "BK"}, days(1, 10)},
    {"the stop lines: the save date reaches today", {"/a", "0", "LOG", "BK"}, days(10, 21)},
    {"the dry run's report", {"--dry-run", "/a", "7", "LOG", "BK"}, days(10, 22)},
    {"--help", {"--help"}, days(10, 22)},
    {"--version", {"--version"}, days(10, 22)},
};

struct Outlet {
  const char* what;
  Sink sink;
  std::uint64_t at_size_limit;  // a file written from this offset on, the limit; 0: none
  const char* reason;
};

const Outlet kOutlets[] = {
    {"a pipe nobody reads", Sink::ClosedPipe, 0, "Broken pipe"},
    {"/dev/full", Sink::DevFull, 0, "No space left on device"},
    {"a file at the file size limit", Sink::Captured, 4096, "File too large"},
};

TEST(UnwritableStandardOutput, AnAnswerThatCannotBeWrittenEndsWithExitCodeTwelveAndItsReason) {
  for (const Answer& a : kAnswers) {
    for (const Outlet& outlet : kOutlets) {
      SCOPED_TRACE(std::string(a.what) + " into " + outlet.what);
      Scratch s;
      rel::configure(s);
      s.write("LOG", a.log);
      Launch l = launch(s.dir(), a.args);
      l.out_to = outlet.sink;
      if (outlet.at_size_limit != 0) {
        l.out_offset = outlet.at_size_limit;
        l.limits = {{RLIMIT_FSIZE, outlet.at_size_limit}};
      }
      const Result o = rel::run_to_end(l);
      EXPECT_EQ(o.exit_code, 12) << o.describe();
      EXPECT_EQ(o.err, "logweed: standard output: " + std::string(outlet.reason) + "\n") << o.describe();
      if (outlet.at_size_limit != 0) {
        EXPECT_EQ(o.out, std::string(outlet.at_size_limit, '\0')) << "written past the limit";
      }
      EXPECT_EQ(s.read("LOG"), a.log);
      EXPECT_FALSE(s.exists(archive_name("BK")));
      EXPECT_TRUE(work_files_in(s.dir()).empty());
    }
  }
}

TEST(UnwritableStandardOutput, WithStandardErrorUnwritableTooTheExitCodeAloneTells) {
  for (const Answer& a : kAnswers) {
    SCOPED_TRACE(a.what);
    Scratch s;
    rel::configure(s);
    s.write("LOG", a.log);
    Launch l = launch(s.dir(), a.args);
    l.out_to = Sink::ClosedPipe;
    l.err_to = Sink::DevFull;
    const Result o = rel::run_to_end(l);
    EXPECT_EQ(o.exit_code, 12) << o.describe();
    EXPECT_EQ(s.read("LOG"), a.log);
    EXPECT_TRUE(work_files_in(s.dir()).empty());
  }
}

// --- memory

// Judges runs in the build whose allocations fail on demand.
Launch failing_allocation(const std::string& dir, long long n) {
  Launch l = launch(dir, {"/a", "7", "LOG", "BK"});
  l.program = RELIABILITY_FAILING_CALLS_BIN;
  l.env = {{"LOGWEED_TEST_FAULTS", "new ENOMEM * " + std::to_string(n)}};
  return l;
}

TEST(OutOfMemory, AnAllocationThatFailsAnywhereIsAnErrorStopWithNothingLeftBehind) {
  // Each allocation of the run in turn, until one past the last.
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(layout.what);
    const Files plain = trimmed_plainly(layout);
    Tally tally;
    for (long long n = 1; tally.trims == 0 && n < 100000; ++n) {
      SCOPED_TRACE("allocation " + std::to_string(n) + " fails");
      Scratch s;
      lay_out(s, layout);
      const Result o = rel::run_to_end(failing_allocation(s.dir(), n));
      expect_trim_or_stop(o, s, layout, plain, "out of memory", tally, "Cannot allocate memory");
      if (o.exit_code == 12) {
        const bool trimmed = files_in(s) == plain;
        EXPECT_EQ(o.err, kWorkFile + std::string("logweed: out of memory") + (trimmed ? kAfterReplacement : "") + "\n");
      }
      if (::testing::Test::HasFailure()) break;
    }
    EXPECT_GT(tally.stops, 20);
    EXPECT_EQ(tally.trims, 1);
  }
}

// A line is read, masked and copied in pieces, so the run's memory does not
// grow with the line: it trims under the limit as in plain conditions.
TEST(OutOfMemory, AnAddressSpaceLimitBelowWhatALongLineWouldNeedWholeStillTrims) {
#if defined(__SANITIZE_ADDRESS__)
  GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space and ends a program whose allocation fails";
#else
  // A line of 64 MiB among the archived days: read whole, it needs more
  // than the limit gives; a reading in pieces needs far less.
  const Layout layout{day_block("BK", 10, 20, "entry") + "+ 11 Dec 10:00:00 BINK " + std::string(64u << 20, 'x') +
                          "\r\n" + day_block("BK", 20, 20, "entry"),
                      "", "", "a 64 MiB line"};
  const Files plain = trimmed_plainly(layout);
  Tally tally;
  Scratch s;
  lay_out(s, layout);
  Launch l = launch(s.dir(), {"/a", "7", "LOG", "BK"});
  l.limits = {{RLIMIT_AS, 40u << 20}};
  const Result o = rel::run_to_end(l);
  expect_trim_or_stop(o, s, layout, plain, "out of memory", tally);
  EXPECT_EQ(tally.trims, 1) << o.describe();
#endif
}

// --- the archiver and what it leaves behind

// An archiver, a script, that does what the test asks with the program's
// state and ends.
void install_script_archiver(const Scratch& s, const std::string& body) {
  s.write("LOGWEED.CFG", "ARCHIVER packer\r\n");
  s.write("bin/packer", "#!/bin/sh\n" + body);
  ::chmod(s.path("bin/packer").c_str(), 0755);
}

// The signals a /proc/PID/status file says are ignored, as a bit mask.
unsigned long long ignored_signals(const std::string& status) {
  std::istringstream lines(status);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("SigIgn:", 0) == 0) return std::strtoull(line.c_str() + 7, nullptr, 16);
  }
  ADD_FAILURE() << "no SigIgn line in\n" << status;
  return 0;
}

unsigned long long bit_of(int sig) { return 1ull << (sig - 1); }

TEST(WriteSignals, TheProgramIgnoresSigpipeAndSigxfszAndTheArchiverGetsThemAtTheirDefaults) {
  Scratch s;
  install_script_archiver(s, "cat /proc/$PPID/status > program.status\ncat /proc/self/status > archiver.status\n");
  s.write("LOG", sample_log());
  const Result o = run(launch(s.dir(), {"/a", "7", "LOG", "BK"}));
  ASSERT_EQ(o.exit_code, 0) << o.describe();
  const unsigned long long program = ignored_signals(s.read("program.status"));
  const unsigned long long archiver = ignored_signals(s.read("archiver.status"));
  for (const int sig : {SIGPIPE, SIGXFSZ}) {
    SCOPED_TRACE(sig);
    EXPECT_NE(program & bit_of(sig), 0u) << s.read("program.status");
    EXPECT_EQ(archiver & bit_of(sig), 0u) << s.read("archiver.status");
  }
}

TEST(ArchiverOutput, AChildLeftWritingToTheTerminalDoesNotHoldTheRunOpen) {
  // The archiver leaves a child behind that writes to the Archiving Window
  // for as long as the terminal takes it; the run drains a moment and ends.
  Scratch s;
  // The child ends by itself once its writes fail, when nobody holds the
  // terminal's other side any more.
  install_script_archiver(s,
                          "( echo > writer.started; while echo still writing; do sleep 0.01; done ) &\n"
                          "echo $! > writer.pid\n"
                          "while [ ! -e writer.started ]; do sleep 0.01; done\n"
                          "exit 0\n");
  const std::string log = sample_log();
  s.write("LOG", log);
  Launch l = launch(s.dir(), {"/a", "7", "LOG", "BK"});
  l.terminal = true;
  Running r(l);
  const bool ended = r.ended_within(kHang);
  if (!ended) {
    const pid_t writer = std::atoi(s.read("writer.pid").c_str());
    if (writer > 0) ::kill(writer, SIGKILL);
    r.send(SIGKILL);
  }
  const Result o = r.finish();
  ASSERT_TRUE(ended) << "the run still drained the child's output after " << kHang.count() << " s";
  EXPECT_TRUE(s.exists("writer.started"));
  EXPECT_EQ(o.exit_code, 0) << o.describe();
  EXPECT_LT(s.read("LOG").size(), log.size());
  EXPECT_TRUE(s.exists(archive_name("BK")));
  EXPECT_TRUE(work_files_in(s.dir()).empty());
}

}  // namespace

}  // namespace logweed
