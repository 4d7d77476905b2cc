// A mailer keeps appending to its log while it is trimmed. Every line
// appended before the replacement must be in the new log, in order,
// exactly once and intact; lines appended after the replacement go to
// whichever file the writer's descriptor refers to.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdio>
#include <iterator>
#include <mutex>
#include <thread>
#include <vector>

#include "reliability/reliability_support.h"

namespace logweed {

namespace {

using namespace std::chrono;
using logweed::test_support::archive_name;
using logweed::test_support::big_log;
using logweed::test_support::copy_file;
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

enum class Style {
  ReopenEachLine,     // opens the log by name (O_APPEND) for every line, as most mailers do
  KeepOpen,           // opens it once and keeps appending to that descriptor
  TwoWritesEachLine,  // reopens for every line and writes it in two pieces
};

std::string writer_line(const std::string& type, int n) {
  char text[64];
  std::snprintf(text, sizeof text, "WRIT line %08d", n);
  return type == "DB" ? std::string("12/22/126 11:59  ") + text : std::string("+ 22 Dec 11:59:59 ") + text;
}

void append(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void append_line(const std::string& path, const std::string& line) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  append(fd, line + "\r\n");
  ::close(fd);
}

// Appends numbered lines, one every interval, until told to stop.
class Writer {
 public:
  Writer(std::string path, std::string type, Style style, microseconds pause = microseconds(100),
         microseconds between_pieces = microseconds(300))
      : path_(std::move(path)), type_(std::move(type)), style_(style), pause_(pause), between_pieces_(between_pieces) {}
  ~Writer() { stop_after(0); }

  void start() {
    thread_ = std::thread([this] { loop(); });
  }
  [[nodiscard]] int written() const { return written_.load(); }
  // Lines that may have reached the old log after it was replaced.
  std::vector<int> late() {
    const std::lock_guard<std::mutex> lock(late_mutex_);
    return late_;
  }
  // Writes `more` lines yet, then stops; returns how many it wrote in all.
  int stop_after(int more) {
    if (!thread_.joinable()) return written();
    stop_at_.store(written() + more);
    thread_.join();
    return written();
  }

 private:
  void loop() {
    const int kept = style_ == Style::KeepOpen ? ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC) : -1;
    for (int n = 1; n <= stop_at_.load(); ++n) {
      const std::string line = writer_line(type_, n) + "\r\n";
      if (style_ == Style::KeepOpen) {
        append(kept, line);
      } else {
        const int fd = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        // A file that has lost the log's name before the line is written
        // gets it after the replacement. A line written before the rename,
        // however close to it, belongs in the new log.
        struct stat by_fd {};
        struct stat by_name {};
        if (::fstat(fd, &by_fd) == 0 && ::stat(path_.c_str(), &by_name) == 0 && by_fd.st_ino != by_name.st_ino) {
          const std::lock_guard<std::mutex> lock(late_mutex_);
          late_.push_back(n);
        }
        if (style_ == Style::TwoWritesEachLine) {
          append(fd, std::string_view(line).substr(0, 20));
          std::this_thread::sleep_for(between_pieces_);
          append(fd, std::string_view(line).substr(20));
        } else {
          append(fd, line);
        }
        // Or it lost the name while the line was written: the line may
        // have come after the rename.
        if (::fstat(fd, &by_fd) == 0 && ::stat(path_.c_str(), &by_name) == 0 && by_fd.st_ino != by_name.st_ino) {
          const std::lock_guard<std::mutex> lock(late_mutex_);
          if (late_.empty() || late_.back() != n) late_.push_back(n);
        }
        ::close(fd);
      }
      written_.store(n);
      if (pause_.count() > 0) std::this_thread::sleep_for(pause_);
    }
    if (kept >= 0) ::close(kept);
  }

  std::string path_;
  std::string type_;
  Style style_;
  microseconds pause_;
  microseconds between_pieces_;
  std::thread thread_;
  std::atomic<int> written_{0};
  std::atomic<int> stop_at_{INT_MAX};
  std::mutex late_mutex_;
  std::vector<int> late_;
};

// The writer's lines in the new log, from the first of them to the end:
// their numbers in order, and any line there that is neither a whole
// writer line nor one of the program's entries.
struct Found {
  std::vector<int> numbers;
  std::vector<std::string> broken;
};

Found writer_lines_in(const std::string& log, const std::string& type) {
  Found f;
  const std::size_t first = log.find("WRIT line ");
  if (first == std::string::npos) return f;
  const std::size_t from = log.rfind('\n', first);
  const std::string prefix = writer_line(type, 0).substr(0, writer_line(type, 0).size() - 8);
  for (const std::string& line : text_lines(std::string_view(log).substr(from == std::string::npos ? 0 : from + 1))) {
    if (line.size() == prefix.size() + 8 && line.compare(0, prefix.size(), prefix) == 0 &&
        line.find_first_not_of("0123456789", prefix.size()) == std::string::npos) {
      f.numbers.push_back(std::stoi(line.substr(prefix.size())));
    } else if (!rel::is_program_entry(line)) {
      f.broken.push_back(line);
    }
  }
  return f;
}

// The numbers 1 to n but those in late (lines that went to the old log
// after its replacement), or what stands in their place.
::testing::AssertionResult one_to(const std::vector<int>& numbers, int n, const std::vector<int>& late = {}) {
  std::vector<int> want;
  for (int k = 1; k <= n; ++k) {
    if (std::find(late.begin(), late.end(), k) == late.end()) want.push_back(k);
  }
  for (std::size_t i = 0; i < numbers.size() && i < want.size(); ++i) {
    if (numbers[i] != want[i])
      return ::testing::AssertionFailure()
             << "line " << i + 1 << " is line " << numbers[i] << " of the writer, not " << want[i] << " ("
             << (numbers[i] > want[i] ? "lines lost before it" : "doubled") << "; " << late.size()
             << " went to the old log after the replacement)";
  }
  if (numbers.size() != want.size())
    return ::testing::AssertionFailure() << numbers.size() << " of the " << want.size()
                                         << " lines written before the replacement are in the log";
  return ::testing::AssertionSuccess();
}

struct Race {
  Found found;
  int written = 0;         // by the writer in all
  int written_during = 0;  // before the program ended
  std::vector<int> late;   // appended to the old log after the replacement
};

// Trims a copy of the big BK log while a writer appends to it: from before
// the program starts until 50 lines after it has ended.
Race race(Style style) {
  Race r;
  const std::string old_log = big_log("BK", "200M");
  if (old_log.empty()) return r;
  Scratch s;
  rel::configure(s);
  copy_file(old_log, s.path("LOG"));
  Writer w(s.path("LOG"), "BK", style);
  w.start();
  while (w.written() < 20) std::this_thread::sleep_for(milliseconds(1));
  const Result o = run(launch(s.dir(), {"/a", "100", "LOG", "BK"}));
  r.written_during = w.written();
  r.written = w.stop_after(50);
  r.late = w.late();
  EXPECT_EQ(o.exit_code, 0) << o.describe();
  r.found = writer_lines_in(slurp(s.path("LOG")), "BK");
  return r;
}

// Every line appended before the replacement is in the new log, whole and
// once, and those a writer puts into the old file in the instant around the
// rename are carried over from it: none is missing. (The carried lines
// come after what the writer has put into the new log meanwhile.)
TEST(AppendingWriter, ReopeningForEachLineLosesNoLine) {
  ASSERT_FALSE(big_log("BK", "200M").empty());
  const Race r = race(Style::ReopenEachLine);
  EXPECT_TRUE(r.found.broken.empty()) << ::testing::PrintToString(r.found.broken);
  std::vector<int> n = r.found.numbers;
  std::sort(n.begin(), n.end());
  EXPECT_TRUE(std::adjacent_find(n.begin(), n.end()) == n.end()) << "lines doubled";
  ASSERT_FALSE(n.empty());
  EXPECT_EQ(n.front(), 1);
  EXPECT_EQ(n.back(), r.written);
  EXPECT_EQ(static_cast<int>(n.size()), r.written) << "lines lost";
}

// A writer that opens, appends and closes without a pause between lines,
// through ten runs on one log: every line it wrote is in the log exactly
// once and whole. (Those written into the old file around a rename are
// carried over behind what has reached the new one meanwhile.)
// Where the run's current directory and the log lie: both in the scratch
// directory, or one of them on a tmpfs of its own.
struct Places {
  std::string here;  // names in the scratch directory; "" is the scratch directory itself
  std::string logs;
};

void ten_runs_lose_no_line(Style style, microseconds between_pieces = microseconds(300), const Places& at = {}) {
  std::string log;
  for (int day = 1; day <= 22; ++day) log += day_block("BK", day, 20000, "old");
  Scratch s;
  for (const std::string& place : {at.here, at.logs}) {
    if (!place.empty() && !s.mount_tmpfs(place, "size=256m"))
      GTEST_SKIP() << "cannot mount a tmpfs here (needs root), for a directory on another file system";
  }
  const std::string here = at.here.empty() ? s.dir() : s.path(at.here);
  const std::string log_path = (at.logs.empty() ? s.dir() : s.path(at.logs)) + "/LOG";
  rel::configure(s);
  spit(here + "/LOGWEED.CFG", slurp(s.path("LOGWEED.CFG")));
  spit(log_path, log);
  Writer w(log_path, "BK", style, microseconds(0), between_pieces);
  w.start();
  for (int run = 1; run <= 10; ++run) {
    Launch l = launch(here, {"/a", "7", log_path, "BK"});
    l.path_dirs = {s.path("bin")};
    const Result o = test_support::run(l);
    EXPECT_EQ(o.exit_code, 0) << "run " << run << ": " << o.describe();
  }
  const int written = w.stop_after(0);
  const std::vector<int> late = w.late();
  const std::string now = slurp(log_path);
  EXPECT_EQ(slurp(here + "/" + archive_name("BK")).find("WRIT line"), std::string::npos);
  const Found f = writer_lines_in(now, "BK");
  EXPECT_TRUE(f.broken.empty()) << f.broken.size() << " lines cut: " << ::testing::PrintToString(f.broken);
  std::vector<int> sorted = f.numbers;
  std::sort(sorted.begin(), sorted.end());
  std::vector<int> all(static_cast<std::size_t>(written));
  for (int k = 1; k <= written; ++k) all[static_cast<std::size_t>(k - 1)] = k;
  std::vector<int> missing, doubled;
  std::set_difference(all.begin(), all.end(), sorted.begin(), sorted.end(), std::back_inserter(missing));
  for (std::size_t i = 1; i < sorted.size(); ++i) {
    if (sorted[i] == sorted[i - 1]) doubled.push_back(sorted[i]);
  }
  EXPECT_TRUE(missing.empty()) << missing.size() << " of " << written << " lines lost, e.g. "
                               << ::testing::PrintToString(std::vector<int>(
                                      missing.begin(),
                                      missing.begin() +
                                          static_cast<std::ptrdiff_t>(std::min<std::size_t>(missing.size(), 20))));
  EXPECT_TRUE(doubled.empty()) << doubled.size() << " lines twice";
  std::printf("[ no pauses ] %d lines written through ten runs, %zu of them around a rename\n", written, late.size());
  ::testing::Test::RecordProperty("written", written);
  ::testing::Test::RecordProperty("late", static_cast<int>(late.size()));
}

TEST(AppendingWriter, AReopeningWriterWithoutPausesLosesNoLineInTenRuns) {
  ten_runs_lose_no_line(Style::ReopenEachLine);
}

// The same writer writing each line in two pieces, 0.3 ms apart: under the
// leases no line is lost, doubled or cut, the ones carried over included.
TEST(AppendingWriter, AWriterOfLinesInTwoPiecesLosesAndCutsNoLineInTenRuns) {
  ten_runs_lose_no_line(Style::TwoWritesEachLine);
}

// The same across file systems, the pieces 20 us apart: the new log is
// copied beside the log and renamed from there, and that copy is held
// under the write lease from before its rename, as the new log is on one
// file system. Both ways round: the current directory on a tmpfs and the
// log in the scratch directory, and the log on a tmpfs.
TEST(AppendingWriter, AWriterOfLinesInTwoPiecesLosesAndCutsNoLineInTenRunsAcrossFileSystems) {
  for (const Places& at : {Places{"here", ""}, Places{"", "logs"}}) {
    SCOPED_TRACE(at.here.empty() ? "the log on a tmpfs" : "the current directory on a tmpfs");
    ten_runs_lose_no_line(Style::TwoWritesEachLine, microseconds(20), at);
  }
}

// A line written in two pieces is never cut in two: the copy waits for a
// line a writer is in the middle of, and the last looks at the old log
// happen while no writer holds it open. (Whether every line arrives is
// the tests above's business.)
TEST(AppendingWriter, ALineWrittenInTwoPiecesStaysWhole) {
  ASSERT_FALSE(big_log("BK", "200M").empty());
  const Race r = race(Style::TwoWritesEachLine);
  EXPECT_TRUE(r.found.broken.empty()) << ::testing::PrintToString(r.found.broken);
  std::vector<int> n = r.found.numbers;
  std::sort(n.begin(), n.end());
  EXPECT_TRUE(std::adjacent_find(n.begin(), n.end()) == n.end()) << "lines doubled";
  EXPECT_GT(n.size(), r.written / 2u);
}

// A writer that keeps its descriptor writes into the old file once the new
// one has taken the name: those lines are lost to the log. The rest must
// be there, in order, none missing in between and none doubled.
TEST(AppendingWriter, KeepingTheLogOpenLosesOnlyTheLinesAfterTheReplacement) {
  ASSERT_FALSE(big_log("BK", "200M").empty());
  const Race r = race(Style::KeepOpen);
  ASSERT_FALSE(r.found.numbers.empty());
  const int kept = static_cast<int>(r.found.numbers.size());
  EXPECT_TRUE(one_to(r.found.numbers, kept));
  EXPECT_TRUE(r.found.broken.empty()) << ::testing::PrintToString(r.found.broken);
  EXPECT_LE(kept, r.written);
  std::printf("[ keep open ] %d lines written (%d while the program ran): %d kept, %d lost\n", r.written,
              r.written_during, kept, r.written - kept);
  RecordProperty("written", r.written);
  RecordProperty("kept", kept);
  RecordProperty("lost", r.written - kept);
}

// The program paused (SIGSTOP) at a known stage while lines are appended,
// in both ways, then let go on: every one of them is in the new log.
TEST(AppendingWriter, LinesAppendedWhileTheRunIsPausedAreAllKept) {
  struct Case {
    const char* stage;
    std::string type;
    std::string watched;  // the file whose growth shows the stage
    bool end_byte;        // the old log ends with 0x1A
  };
  const Case cases[] = {
      {"searching, archiving", "BK", archive_name("BK"), false},
      {"copying the kept part", "BK", "TMP1.$$$", false},
      {"copying the kept part of a log with an end byte", "DB", "TMP1.$$$", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stage);
    const std::string old_log = big_log(c.type, "200M");
    ASSERT_FALSE(old_log.empty());
    Scratch s;
    rel::configure(s);
    copy_file(old_log, s.path("LOG"));
    if (c.end_byte) {
      const int fd = ::open(s.path("LOG").c_str(), O_WRONLY | O_APPEND);
      append(fd, "\x1A");
      ::close(fd);
    }
    Running r(launch(s.dir(), {"/a", "100", "LOG", c.type}));
    bool paused = false;
    while (!r.ended_within(microseconds(200))) {
      struct stat st {};
      if (::stat(s.path(c.watched).c_str(), &st) == 0 && st.st_size > 0) {
        paused = r.send(SIGSTOP);
        break;
      }
    }
    ASSERT_TRUE(paused) << "the run ended before the stage was seen";
    for (int n = 1; n <= 200; ++n) append_line(s.path("LOG"), writer_line(c.type, n));
    const int fd = ::open(s.path("LOG").c_str(), O_WRONLY | O_APPEND);
    for (int n = 201; n <= 400; ++n) append(fd, writer_line(c.type, n) + "\r\n");
    ::close(fd);
    r.send(SIGCONT);
    const Result o = r.finish();
    ASSERT_EQ(o.exit_code, 0) << o.describe();
    const std::string now = slurp(s.path("LOG"));
    const Found f = writer_lines_in(now, c.type);
    EXPECT_TRUE(one_to(f.numbers, 400));
    EXPECT_TRUE(f.broken.empty()) << ::testing::PrintToString(f.broken);
    if (c.end_byte) {
      EXPECT_EQ(now.back(), '\x1A');
      EXPECT_EQ(now.find('\x1A'), now.size() - 1) << "one end byte, at the very end";
    }
  }
}

}  // namespace

}  // namespace logweed
