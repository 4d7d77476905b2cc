// Another program rotates the log during a run: renames it away and starts
// a fresh one (a log rotator), or truncates it and keeps writing
// (`: > log`). The run must not put its trimmed copy of the old log over
// the fresh one: it stops with error 11 and leaves every file as the other
// program left it, the archive file as it was before the run.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

#include "reliability/reliability_support.h"

namespace logweed {

namespace {

using namespace std::chrono;
using logweed::test_support::archive_name;
using logweed::test_support::big_log;
using logweed::test_support::day_block;
using logweed::test_support::exists;
using logweed::test_support::Launch;
using logweed::test_support::launch;
using logweed::test_support::Result;
using logweed::test_support::Running;
using logweed::test_support::Scratch;
using logweed::test_support::slurp;
using logweed::test_support::spit;
using logweed::test_support::work_files_in;

const std::string kFresh = "+ 22 Dec 11:59:59 BINK fresh line\n";

enum class Rotation { Rename, Truncate };

void rotate(const Scratch& s, Rotation how) {
  if (how == Rotation::Rename) {
    ASSERT_EQ(::rename(s.path("LOG").c_str(), s.path("LOG.1").c_str()), 0);
  }
  const int fd = ::open(s.path("LOG").c_str(),
                        O_WRONLY | O_CREAT | O_CLOEXEC | (how == Rotation::Truncate ? O_TRUNC : O_EXCL), 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::write(fd, kFresh.data(), kFresh.size()), static_cast<ssize_t>(kFresh.size()));
  ::close(fd);
}

struct Stage {
  const char* what;
  bool terminal;
  const char* days;
  // Waits until the run has reached the stage; false if it ended first.
  std::function<bool(Running&, const Scratch&)> reached;
};

// While the search reads the old part of the log into the archive file,
// far from the cut.
bool during_the_search(Running& r, const Scratch& s) {
  while (!r.ended_within(microseconds(200))) {
    struct stat st {};
    if (::stat(s.path(archive_name("BK")).c_str(), &st) == 0 && st.st_size > (1 << 20)) return true;
  }
  return false;
}

bool during_the_copy(Running& r, const Scratch& s) {
  while (!r.ended_within(microseconds(200))) {
    struct stat st {};
    if (::stat(s.path("TMP1.$$$").c_str(), &st) == 0 && st.st_size > 0) return true;
  }
  return false;
}

// On a terminal the found date flashes for over two seconds once the cut is
// found, and the run waits for the flash to end once the copy of a small
// log is done; the rotation comes once the found date shows.
bool during_the_flash(Running& r, const Scratch&) {
  while (!r.ended_within(milliseconds(5))) {
    if (r.terminal_text().find("Found at") != std::string::npos) return true;
  }
  return false;
}

std::string small_log() {
  std::string log;
  for (int day = 10; day <= 22; ++day) log += day_block("BK", day, 40, "entry");
  return log;
}

TEST(Rotation, ALogRotatedDuringTheRunIsNeverOverwritten) {
  const Stage stages[] = {{"during the search", false, "100", during_the_search},
                          {"during the copy", false, "100", during_the_copy},
                          {"during the flash pause", true, "7", during_the_flash}};
  for (const Stage& stage : stages) {
    std::string old_log;
    if (stage.terminal) {
      old_log = small_log();
    } else {
      const std::string big = big_log("BK", "200M");
      ASSERT_FALSE(big.empty()) << "the log generator failed";
      old_log = slurp(big);
    }
    for (Rotation how : {Rotation::Rename, Rotation::Truncate}) {
      SCOPED_TRACE(std::string(how == Rotation::Rename ? "renamed " : "truncated ") + stage.what);
      Scratch s;
      rel::configure(s);
      spit(s.path("LOG"), old_log);
      // An earlier run of the day left lines in the archive file (its
      // archiver failed) before the truncations; they stay as they are.
      const std::string earlier = how == Rotation::Truncate ? day_block("BK", 1, 30, "taken earlier") : "";
      if (!earlier.empty()) spit(s.path(archive_name("BK")), earlier);
      Launch l = launch(s.dir(), {"/a", stage.days, "LOG", "BK"});
      l.terminal = stage.terminal;
      Running r(l);
      ASSERT_TRUE(stage.reached(r, s)) << "the run ended before the stage was seen";
      rotate(s, how);
      const Result o = r.finish();
      EXPECT_EQ(o.exit_code, 12) << o.describe();
      EXPECT_TRUE(slurp(s.path("LOG")) == kFresh) << "the fresh log was overwritten";
      if (how == Rotation::Rename) {
        EXPECT_TRUE(slurp(s.path("LOG.1")) == old_log) << "the rotated log was changed";
      }
      if (earlier.empty()) {
        EXPECT_FALSE(exists(s.path(archive_name("BK")))) << "the archive file of the run is left";
      } else {
        EXPECT_TRUE(slurp(s.path(archive_name("BK"))) == earlier) << "the earlier archive file was changed";
      }
      EXPECT_TRUE(work_files_in(s.dir()).empty());
    }
  }
}

}  // namespace

}  // namespace logweed
