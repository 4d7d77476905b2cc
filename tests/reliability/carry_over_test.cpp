// Writes into the log around the replacement, driven step by step through
// the test build of the program (failing_calls_main.cpp): a line written
// into the old file right after the rename is carried over into the new
// log, exactly once and intact; with leases, a writer that opens the new
// log meanwhile blocks until the carry-over is done, and its line, written
// in two halves, stays intact after it. Without leases (another file
// system, no permission) the old file is polled for quiet instead. A
// writer that keeps the log open with half a line written holds the run
// no longer than the carry-over's limit, and a stop signal meanwhile ends
// the run at once, with nothing of its own left behind.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "reliability/reliability_support.h"

namespace logweed {

namespace {

using logweed::test_support::day_block;
using logweed::test_support::Launch;
using logweed::test_support::launch;
using logweed::test_support::Result;
using logweed::test_support::run;
using logweed::test_support::Running;
using logweed::test_support::Scratch;
using logweed::test_support::slurp;
using logweed::test_support::spit;
using logweed::test_support::text_lines;
using logweed::test_support::work_files_in;

int count_of(const std::vector<std::string>& lines, const std::string& line) {
  int n = 0;
  for (const std::string& l : lines) n += l == line ? 1 : 0;
  return n;
}

TEST(CarryOver, ALineWrittenIntoTheOldFileAfterTheRenameIsCarriedOverWhole) {
  const std::string late = "+ 22 Dec 11:59:59 WRIT late line into the old file";
  const std::string halves = "+ 22 Dec 11:59:59 WRIT a line in two halves";
  struct Case {
    const char* what;
    std::string faults;
    bool half_writer;
  };
  const Case cases[] = {
      {"leases", "rename LATE TMP1.$$$", false},
      {"leases, a writer of the new log in two halves meanwhile", "rename RACE TMP1.$$$", true},
      {"leases refused", "rename LATE TMP1.$$$\nlease EACCES *", false},
  };
  std::string log;
  for (int day = 10; day <= 22; ++day) log += day_block("BK", day, 30, "old");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    rel::configure(s);
    spit(s.path("LOG"), log);
    Launch l = launch(s.dir(), {"/a", "7", "LOG", "BK"});
    l.program = RELIABILITY_FAILING_CALLS_BIN;
    l.env = {{"LOGWEED_TEST_FAULTS", c.faults}};
    const Result o = run(l);
    ASSERT_EQ(o.exit_code, 0) << o.describe();
    const std::vector<std::string> now = text_lines(slurp(s.path("LOG")));
    EXPECT_EQ(count_of(now, late), 1) << "the late line is not in the new log once";
    if (c.half_writer) {
      EXPECT_EQ(count_of(now, halves), 1) << "the writer's line is not whole and once in the new log";
      // The writer waited for the carried line.
      EXPECT_EQ(now.back(), halves);
    }
    for (const std::string& line : now) {
      if (line.find("WRIT") == std::string::npos) continue;
      EXPECT_TRUE(line == late || line == halves) << "cut: " << line;
    }
    EXPECT_TRUE(work_files_in(s.dir()).empty());
  }
}

const std::string kHalf = "+ 22 Dec 11:59:59 WRIT half a li";
const std::string kRest = "ne, finished after the run\r\n";

// A writer that keeps the log open and has written half a line, to hold it
// so for 20 s (far longer than the carry-over's 3 s) unless let go sooner.
// It reads what it wrote through a descriptor of its own, whatever the
// log's name leads to by then.
class HalfLineWriter {
 public:
  explicit HalfLineWriter(const std::string& path)
      : write_(::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC)),
        read_(::open(path.c_str(), O_RDONLY | O_CLOEXEC)) {
    EXPECT_EQ(::write(write_, kHalf.data(), kHalf.size()), static_cast<ssize_t>(kHalf.size()));
  }
  ~HalfLineWriter() { finish(); }
  HalfLineWriter(const HalfLineWriter&) = delete;
  HalfLineWriter& operator=(const HalfLineWriter&) = delete;

  // The file it writes to, whole.
  [[nodiscard]] std::string file() const {
    std::string bytes;
    char buffer[65536];
    for (off_t at = 0;;) {
      const ssize_t n = ::pread(read_, buffer, sizeof buffer, at);
      if (n <= 0) return bytes;
      bytes.append(buffer, static_cast<std::size_t>(n));
      at += n;
    }
  }
  // Ends the line and lets the file go.
  void finish() {
    if (write_ < 0) return;
    EXPECT_EQ(::write(write_, kRest.data(), kRest.size()), static_cast<ssize_t>(kRest.size()));
    ::close(write_);
    ::close(read_);
    write_ = read_ = -1;
  }

 private:
  int write_;
  int read_;
};

// The writer's hold: a run still going when it is over has waited for the
// writer, not for the carry-over's limit.
constexpr auto kWritersHold = std::chrono::seconds(20);
constexpr auto kHangLimit = std::chrono::seconds(15);

std::string sample_log() {
  std::string log;
  for (int day = 10; day <= 22; ++day) log += day_block("BK", day, 30, "old");
  return log;
}

ino_t inode_of(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// What a run that ended after the replacement leaves, as the reliability
// promises tell it for a writer that keeps the log open: the new log is the
// plain run's, every whole line and none of the writer's half line, which
// stays in the old file with its writer; the archive holds the trimmed
// lines; no work file is left.
// (The bytes saved count the half line, which the log held at the start.)
std::string without_bytes_saved(const std::string& log) {
  return std::regex_replace(log, std::regex("saved [0-9]+ bytes, [0-9]+%"), "saved # bytes, #%");
}

void judge_the_replacement(const Scratch& s, const HalfLineWriter& writer, const std::string& log) {
  static const rel::Trimmed plain = rel::trim_plainly(sample_log(), "BK");
  EXPECT_EQ(without_bytes_saved(test_support::mask_memory_figures(slurp(s.path("LOG")))),
            without_bytes_saved(plain.log))
      << "the new log is not every whole line, the half line left out";
  EXPECT_EQ(slurp(s.path(test_support::archive_name("BK"))), plain.archive);
  EXPECT_EQ(writer.file(), log + kHalf) << "the old file is no longer as its writer left it";
  EXPECT_TRUE(work_files_in(s.dir()).empty()) << "a work file is left";
}

// The run waits for the half line at most the carry-over's limit (3 s) and
// ends long before the writer lets go. Judged by the hang limit and the
// files, not by a time.
TEST(CarryOver, AWriterHoldingHalfALineHoldsTheRunNoLongerThanTheCarryOversLimit) {
  static_assert(kHangLimit < kWritersHold);
  Scratch s;
  rel::configure(s);
  const std::string log = sample_log();
  spit(s.path("LOG"), log);
  HalfLineWriter writer(s.path("LOG"));
  Running r(launch(s.dir(), {"/a", "7", "LOG", "BK"}));
  ASSERT_TRUE(r.ended_within(kHangLimit)) << "the run waits for as long as the writer holds its half line";
  const Result o = r.finish();
  EXPECT_EQ(o.exit_code, 0) << o.describe();
  judge_the_replacement(s, writer, log);
  writer.finish();
  EXPECT_EQ(count_of(text_lines(slurp(s.path("LOG"))), kHalf + kRest.substr(0, kRest.size() - 2)), 0)
      << "the line finished after the run is the old file's";
}

// SIGTERM while the carry-over waits for the half line: the run ends at once,
// with the error stop's clean-up (exit code 128 + 15), the log replaced and
// the archive kept as the replacement left them, no work file left. A run
// that met the end of its wait before the signal (a machine stalled for
// seconds) is judged as a finished run, and tried again.
TEST(CarryOver, AStopSignalWhileTheCarryOverWaitsEndsTheRunAtOnce) {
  static_assert(kHangLimit < kWritersHold);
  constexpr int kTries = 3;
  bool signalled = false;
  for (int attempt = 1; attempt <= kTries && !signalled; ++attempt) {
    SCOPED_TRACE("try " + std::to_string(attempt));
    Scratch s;
    rel::configure(s);
    const std::string log = sample_log();
    spit(s.path("LOG"), log);
    const ino_t old_inode = inode_of(s.path("LOG"));
    HalfLineWriter writer(s.path("LOG"));
    Running r(launch(s.dir(), {"/a", "7", "LOG", "BK"}));
    // The new log has taken the name: the run is in its carry-over.
    while (inode_of(s.path("LOG")) == old_inode && !r.ended_within(std::chrono::milliseconds(1))) {
    }
    const bool sent = r.send(SIGTERM);
    ASSERT_TRUE(r.ended_within(kHangLimit)) << "the stop signal is not answered while the carry-over waits";
    const Result o = r.finish();
    signalled = sent && o.exit_code == 128 + SIGTERM;
    if (!signalled) {
      EXPECT_EQ(o.exit_code, 0) << o.describe();
    }
    judge_the_replacement(s, writer, log);
  }
  EXPECT_TRUE(signalled) << "in " << kTries << " tries the signal never came while the run waited";
}

}  // namespace

}  // namespace logweed
