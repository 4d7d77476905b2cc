// Concurrent runs serialise on the locks: two or three runs on one log (a
// duplicated cron line, a manual run alongside the nightly one), and two
// runs on two logs sharing the day's archive file (two logs of one type
// trimmed from one directory in the same minute), and runs of two types
// whose archivers share one archive (OLDLOG.zip). In whatever order they
// get the locks, every line of the logs ends up exactly once in a log or in
// the archive.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <memory>

#include "reliability/reliability_support.h"

namespace logweed {

namespace {

using namespace std::chrono;
using logweed::test_support::archive_name;
using logweed::test_support::big_log;
using logweed::test_support::dated_line;
using logweed::test_support::day_block;
using logweed::test_support::Launch;
using logweed::test_support::launch;
using logweed::test_support::Result;
using logweed::test_support::Running;
using logweed::test_support::Scratch;
using logweed::test_support::slurp;
using logweed::test_support::spit;
using logweed::test_support::text_lines;
using logweed::test_support::work_files_in;

constexpr int kTries = 3;

// About 18 MB of BK lines, every one of them different, from 1 to 22
// December: big enough for runs started together to overlap.
std::string sizable_log(const std::string& tag) {
  std::string log;
  for (int day = 1; day <= 22; ++day) log += day_block("BK", day, 20000, tag);
  return log;
}

// Starts every run before any has ended, then waits for them all.
void run_together(const std::vector<Launch>& launches) {
  std::vector<std::unique_ptr<Running>> runs;
  for (const Launch& l : launches) runs.push_back(std::make_unique<Running>(l));
  for (auto& r : runs) {
    const Result o = r->finish();
    EXPECT_EQ(o.exit_code, 0) << o.describe();
  }
}

TEST(TakingTurns, RunsSharingALogLoseAndDoubleNoLine) {
  const std::string log = sizable_log("shared");
  const std::vector<std::string> lines = text_lines(log);
  for (int runs : {2, 3}) {
    for (int attempt = 1; attempt <= kTries; ++attempt) {
      SCOPED_TRACE(std::to_string(runs) + " runs, try " + std::to_string(attempt));
      Scratch s;
      rel::configure(s);
      spit(s.path("LOG"), log);
      run_together(std::vector<Launch>(runs, launch(s.dir(), {"/a", "7", "LOG", "BK"})));
      EXPECT_TRUE(rel::each_line_once(lines, {slurp(s.path("LOG")), slurp(s.path(archive_name("BK")))}));
      EXPECT_TRUE(work_files_in(s.dir()).empty());
    }
  }
}

TEST(TakingTurns, RunsOnTwoLogsSharingTheArchiveFileLoseAndDoubleNoLine) {
  // Two mailers' logs of many days, as the generator writes them; the
  // second one's lines told apart by their program name.
  const std::string generated = big_log("BK", "20M");
  ASSERT_FALSE(generated.empty()) << "the log generator failed";
  const std::string one = slurp(generated);
  std::string two = one;
  for (std::size_t at = two.find(" BINK "); at != std::string::npos; at = two.find(" BINK ", at + 6)) two[at + 2] = 'O';
  std::vector<std::string> lines = text_lines(one);
  const std::vector<std::string> more = text_lines(two);
  lines.insert(lines.end(), more.begin(), more.end());
  for (int attempt = 1; attempt <= kTries; ++attempt) {
    SCOPED_TRACE("try " + std::to_string(attempt));
    Scratch s;
    rel::configure(s);
    spit(s.path("binkd.log"), one);
    spit(s.path("other.log"), two);
    run_together({launch(s.dir(), {"/a", "7", "binkd.log", "BK"}), launch(s.dir(), {"/a", "7", "other.log", "BK"})});
    EXPECT_TRUE(rel::each_line_once(
        lines, {slurp(s.path("binkd.log")), slurp(s.path("other.log")), slurp(s.path(archive_name("BK")))}));
  }
}

// A BK and a TI log in one directory, trimmed at the same minute with zip
// as the archiver: both runs' zip work on OLDLOG.zip. They take turns from
// the archiver's start to its end, so the archive holds both day files,
// every time: in the directory itself, and in a sticky one, where zip works
// in a directory of the run's own and the archive is moved there and back.
// (Without the turns, one entry was lost nearly every time.)
TEST(TakingTurns, RunsOfTwoTypesSharingTheArchiversArchiveKeepBothEntries) {
  constexpr int kStarts = 10;
  std::string bk, ti;
  for (int day = 1; day <= 22; ++day) {
    bk += day_block("BK", day, 400, "binkd");
    ti += day_block("TI", day, 400, "ticker");
  }
  for (const bool sticky : {false, true}) {
    for (int attempt = 1; attempt <= kStarts; ++attempt) {
      SCOPED_TRACE(std::string(sticky ? "a sticky directory" : "the directory itself") + ", start " +
                   std::to_string(attempt));
      Scratch s;
      const std::string here = sticky ? s.path("shared") : s.dir();
      if (sticky) {
        ASSERT_EQ(::mkdir(here.c_str(), 0755), 0);
        ASSERT_EQ(::chmod(here.c_str(), 01777), 0);
      }
      spit(here + "/LOGWEED.CFG", "ARCHIVER zip -q\r\n");
      spit(here + "/binkd.log", bk);
      spit(here + "/tick.log", ti);
      run_together({launch(here, {"/a", "7", "binkd.log", "BK"}), launch(here, {"/a", "7", "tick.log", "TI"})});
      for (const std::string type : {"BK", "TI"}) {
        const std::string day = archive_name(type);
        const Result packed = test_support::run(test_support::tool(here, {"unzip", "-p", "OLDLOG.zip", day}));
        EXPECT_EQ(packed.exit_code, 0) << day << " is not in OLDLOG.zip: " << packed.describe();
        EXPECT_TRUE(packed.out == slurp(here + "/" + day)) << day << " is not whole in OLDLOG.zip";
      }
      EXPECT_TRUE(work_files_in(here).empty());
    }
  }
}

// A lock held by someone else (another run) is waited for, on the log and
// on the archive file alike; the run goes on once it is let go of. What the
// holder does meanwhile shows that the run waited: it replaces the log, or
// adds another run's lines to the archive file, and the run works on what
// the holder left. A writer that takes no lock is never held up.
TEST(TakingTurns, ARunWaitsForAHeldLockAndGoesOnWhenItIsLetGo) {
  const auto days = [](const std::string& tag) {
    std::string text;
    for (int day = 10; day <= 22; ++day) text += day_block("BK", day, 40, tag);
    return text;
  };
  const std::string log = days("entry");
  const std::string replaced = days("replaced");
  const std::string other_run = day_block("BK", 1, 5, "another run archived");
  for (const char* held : {"LOG", "2212126.BK"}) {
    SCOPED_TRACE(held);
    const bool log_held = std::string(held) == "LOG";
    Scratch s;
    rel::configure(s);
    spit(s.path("LOG"), log);
    const int fd = ::open(s.path(held).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::flock(fd, LOCK_EX), 0);
    Running r(launch(s.dir(), {"/a", "7", "LOG", "BK"}));
    // The run has opened the file: it takes the lock next, and waits.
    bool opened = false;
    for (const auto hang = steady_clock::now() + seconds(60); !opened && steady_clock::now() < hang;) {
      opened = rel::has_open(r.pid(), s.path(held));
      ASSERT_FALSE(!opened && r.ended_within(microseconds(200))) << "the run ended while the lock was held";
    }
    ASSERT_TRUE(opened) << "the run never opened " << held;
    // As another run does before it lets go: it puts its new log in place,
    // or a day's archive file with its lines. Only a run that waited for
    // the lock works on those: one that did not works on the file it opened.
    const std::string made = s.path(held) + ".new";
    spit(made, log_held ? replaced : other_run);
    ASSERT_EQ(::rename(made.c_str(), s.path(held).c_str()), 0);
    const std::string late = dated_line("BK", 22, "written while the lock was held") + "\r\n";
    const int writer = ::open(s.path("LOG").c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
    EXPECT_EQ(::write(writer, late.data(), late.size()), static_cast<ssize_t>(late.size()));
    ::close(writer);
    ::close(fd);
    const Result o = rel::wait_for_end(r);
    EXPECT_EQ(o.exit_code, 0) << o.describe();
    const std::string archive = slurp(s.path(archive_name("BK")));
    if (log_held) {
      EXPECT_TRUE(rel::each_line_once(text_lines(replaced + late), {slurp(s.path("LOG")), archive}))
          << "the run did not trim the log the holder put in place";
    } else {
      EXPECT_EQ(archive.compare(0, other_run.size(), other_run), 0) << "the holder's archive file was not kept";
      EXPECT_TRUE(rel::each_line_once(text_lines(log + late + other_run), {slurp(s.path("LOG")), archive}));
    }
  }
}

}  // namespace

}  // namespace logweed
