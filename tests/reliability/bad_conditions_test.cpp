// Runs under conditions that make a file operation fail: no permission, a
// directory where the archive should be, a full disk while the archive or
// the new log is written, a read-only current directory, the current
// directory and the log on different file systems. Each failure ends with
// its own message and exit code and the log unchanged; each success trims
// exactly as under normal conditions.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "reliability/reliability_support.h"
#include "support/error_lines.h"

namespace logweed {

namespace {

using namespace test_support::error_lines;

using logweed::test_support::archive_name;
using logweed::test_support::copy_of_program;
using logweed::test_support::day_block;
using logweed::test_support::Identity;
using logweed::test_support::Launch;
using logweed::test_support::launch;
using logweed::test_support::mask_memory_figures;
using logweed::test_support::names_in;
using logweed::test_support::Result;
using logweed::test_support::run;
using logweed::test_support::Scratch;
using logweed::test_support::slurp;
using logweed::test_support::spit;
using logweed::test_support::unprivileged_user;
using logweed::test_support::work_files_in;

// An error stop's two lines: the error, then what it concerns and why.
std::string stop_lines(const std::string& error, const std::string& detail) {
  return error + ("logweed: " + detail + "\n");
}

std::string real_path(const std::string& path) {
  char* p = ::realpath(path.c_str(), nullptr);
  std::string out = p != nullptr ? p : path;
  std::free(p);
  return out;
}

// The error's line, and a detail line that ends with the system's reason.
void expect_stop_for(const Result& o, const std::string& error, const std::string& reason) {
  EXPECT_EQ(o.err.rfind(error, 0), 0u) << o.err;
  const std::string detail = o.err.substr(std::min(o.err.size(), std::string(error).size()));
  EXPECT_EQ(detail.rfind("logweed: ", 0), 0u) << o.err;
  const std::string tail = ": " + reason + "\n";
  EXPECT_TRUE(detail.size() > tail.size() && detail.compare(detail.size() - tail.size(), tail.size(), tail) == 0 &&
              std::count(detail.begin(), detail.end(), '\n') == 1)
      << o.err;
  EXPECT_EQ(o.out, "");
}

// About 130 KB: five days to archive, eight to keep.
std::string sample_log(const std::string& type = "BK") {
  std::string s;
  for (int day = 10; day <= 22; ++day) s += day_block(type, day, 180, "entry");
  return s;
}

using logweed::rel::Trimmed;

mode_t mode_of(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  return st.st_mode & 07777;
}

// --- as an unprivileged user (root may read and write anything)

class AsAnotherUser : public ::testing::Test {
 protected:
  void SetUp() override {
    user_ = unprivileged_user();
    if (!user_) GTEST_SKIP() << "needs root, to run the program as nobody";
    program_ = copy_of_program(s_.dir());
    rel::configure(s_);
    rel::install_archiver(s_.path("bin"), "packer", true);
    ::mkdir(s_.path("work").c_str(), 0755);
    ::mkdir(s_.path("logs").c_str(), 0755);
  }
  void give(const std::string& name) { ASSERT_EQ(::chown(s_.path(name).c_str(), user_->uid, user_->gid), 0); }
  Result run_in(const std::string& dir, std::vector<std::string> args) {
    Launch l = launch(s_.path(dir), std::move(args));
    l.program = program_;
    l.path_dirs = {s_.path("bin")};
    l.as = user_;
    return run(l);
  }

  Scratch s_;
  std::optional<Identity> user_;
  std::string program_;
};

TEST_F(AsAnotherUser, ALogItMayNotReadStopsWithNothingLeftBehind) {
  // The current directory is the user's; the log is its own but write-only,
  // or root's and private.
  struct Case {
    const char* what;
    bool users_own;
    mode_t mode;
  };
  const Case cases[] = {{"its own, write-only", true, 0200}, {"root's, mode 0600", false, 0600}};
  give("work");
  const std::string log = sample_log();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    spit(s_.path("work/LOG"), log);
    ::chmod(s_.path("work/LOG").c_str(), c.mode);
    if (c.users_own) give("work/LOG");
    const auto before = names_in(s_.path("work"));
    const Result o = run_in("work", {"/a", "7", "LOG", "BK"});
    EXPECT_EQ(o.exit_code, 2) << o.describe();
    EXPECT_EQ(o.err, stop_lines(kLogOpen, "LOG in " + real_path(s_.path("work")) + ": Permission denied"));
    EXPECT_EQ(slurp(s_.path("work/LOG")), log);
    EXPECT_EQ(mode_of(s_.path("work/LOG")), c.mode);
    EXPECT_EQ(names_in(s_.path("work")), before) << "nothing made, nothing left";
    ::unlink(s_.path("work/LOG").c_str());
  }
}

TEST_F(AsAnotherUser, ACurrentDirectoryItMayNotWriteStopsBeforeTouchingTheLog) {
  // The log is the user's, in a directory of its own; the current directory is root's.
  give("logs");
  const std::string log = sample_log();
  spit(s_.path("logs/LOG"), log);
  give("logs/LOG");
  const Result o = run_in("work", {"/a", "7", "../logs/LOG", "BK"});
  EXPECT_EQ(o.exit_code, 3) << o.describe();
  EXPECT_EQ(o.err, stop_lines(kTempOpen, "TMP1.$$$ in " + real_path(s_.path("work")) + ": Permission denied"));
  EXPECT_EQ(slurp(s_.path("logs/LOG")), log);
  EXPECT_TRUE(names_in(s_.path("work")).empty());
  EXPECT_EQ(names_in(s_.path("logs")), std::vector<std::string>{"LOG"});
}

TEST_F(AsAnotherUser, ALogDirectoryItMayNotWriteStopsAtTheReplacement) {
  // The log is the user's own and writable, but its directory is root's:
  // the new log is complete and cannot take the log's name. The detail
  // names the directory that refused it.
  give("work");
  const std::string log = sample_log();
  spit(s_.path("logs/LOG"), log);
  give("logs/LOG");
  const Result o = run_in("work", {"/a", "7", "../logs/LOG", "BK"});
  EXPECT_EQ(o.exit_code, 12) << o.describe();
  EXPECT_EQ(o.err, stop_lines(kWorkFile, real_path(s_.path("logs")) + ": Permission denied"));
  EXPECT_EQ(slurp(s_.path("logs/LOG")), log);
  EXPECT_TRUE(work_files_in(s_.path("work")).empty());
  EXPECT_EQ(names_in(s_.path("logs")), std::vector<std::string>{"LOG"});
}

TEST_F(AsAnotherUser, AnArchiveFileItMayNotWriteStopsWithTheLogAsItWas) {
  give("work");
  const std::string log = sample_log();
  spit(s_.path("work/LOG"), log);
  give("work/LOG");
  spit(s_.path("work/" + archive_name("BK")), "root's\r\n");
  const Result o = run_in("work", {"/a", "7", "LOG", "BK"});
  EXPECT_EQ(o.exit_code, 4) << o.describe();
  EXPECT_EQ(o.err,
            stop_lines(kArchiveOpen, archive_name("BK") + " in " + real_path(s_.path("work")) + ": Permission denied"));
  EXPECT_EQ(slurp(s_.path("work/LOG")), log);
  EXPECT_EQ(slurp(s_.path("work/" + archive_name("BK"))), "root's\r\n");
  EXPECT_TRUE(work_files_in(s_.path("work")).empty());
}

// --- as anyone

TEST(ArchiveName, TakenByADirectoryStopsWithErrorThreeAndTheLogAsItWas) {
  for (const std::string type : {"BK", "DB"}) {
    SCOPED_TRACE(type);
    Scratch s;
    rel::configure(s);
    const std::string log = sample_log(type);
    spit(s.path("LOG"), log);
    const std::string dir = s.path(archive_name(type));
    ASSERT_EQ(::mkdir(dir.c_str(), 0755), 0);
    spit(dir + "/inside", "kept");
    const Result o = run(launch(s.dir(), {"/a", "7", "LOG", type}));
    EXPECT_EQ(o.exit_code, 4) << o.describe();
    EXPECT_EQ(o.err, stop_lines(kArchiveOpen, archive_name(type) + " in " + real_path(s.dir()) + ": Is a directory"));
    EXPECT_EQ(slurp(s.path("LOG")), log);
    EXPECT_EQ(names_in(dir), std::vector<std::string>{"inside"});
    EXPECT_EQ(slurp(dir + "/inside"), "kept");
    EXPECT_TRUE(work_files_in(s.dir()).empty());
  }
}

// --- file systems of our own (root)

class OwnFileSystems : public ::testing::Test {
 protected:
  Scratch s_;
};

constexpr const char* kNoMount = "cannot mount a tmpfs here (needs root)";

TEST_F(OwnFileSystems, AReadOnlyCurrentDirectoryStopsBeforeTouchingTheLog) {
  if (!s_.mount_tmpfs("work", "size=1m")) GTEST_SKIP() << kNoMount;
  rel::configure(s_);
  ::mkdir(s_.path("logs").c_str(), 0755);
  const std::string log = sample_log();
  spit(s_.path("logs/LOG"), log);
  ASSERT_TRUE(s_.remount_read_only("work"));
  for (const auto& args :
       {std::vector<std::string>{"/a", "7", "../logs/LOG", "BK"}, std::vector<std::string>{"7", "../logs/LOG", "BK"}}) {
    SCOPED_TRACE(args[0]);
    Launch l = launch(s_.path("work"), args);
    l.path_dirs = {s_.path("bin")};
    const Result o = run(l);
    EXPECT_EQ(o.exit_code, 3) << o.describe();
    EXPECT_EQ(o.err, stop_lines(kTempOpen, "TMP1.$$$ in " + real_path(s_.path("work")) + ": Read-only file system"));
    EXPECT_EQ(slurp(s_.path("logs/LOG")), log);
    EXPECT_EQ(names_in(s_.path("logs")), std::vector<std::string>{"LOG"});
  }
}

TEST_F(OwnFileSystems, ACurrentDirectoryOnAnotherFileSystemReplacesTheLogWhereItIs) {
  // The reverse of a log on a mounted file system: here the work files are
  // on the tmpfs and the log on the disk, reached directly and through a
  // symbolic link that lives on the tmpfs.
  if (!s_.mount_tmpfs("work", "size=4m")) GTEST_SKIP() << kNoMount;
  rel::configure(s_);
  ::mkdir(s_.path("logs").c_str(), 0755);
  const std::string log = sample_log();
  const Trimmed want = rel::trim_plainly(log, "BK");
  for (const std::string name : {"../logs/LOG", "link.log"}) {
    SCOPED_TRACE(name);
    spit(s_.path("logs/LOG"), log);
    ::chmod(s_.path("logs/LOG").c_str(), 0640);
    ::unlink(s_.path("work/link.log").c_str());
    ::unlink(s_.path("work/" + archive_name("BK")).c_str());  // a run of the day adds to it
    ASSERT_EQ(::symlink(s_.path("logs/LOG").c_str(), s_.path("work/link.log").c_str()), 0);
    Launch l = launch(s_.path("work"), {"/a", "7", name, "BK"});
    l.path_dirs = {s_.path("bin")};
    const Result o = run(l);
    ASSERT_EQ(o.exit_code, 0) << o.describe();
    EXPECT_EQ(mask_memory_figures(slurp(s_.path("logs/LOG"))), want.log);
    EXPECT_EQ(slurp(s_.path("work/" + archive_name("BK"))), want.archive);
    EXPECT_EQ(mode_of(s_.path("logs/LOG")), 0640u);
    struct stat st {};
    EXPECT_EQ(::lstat(s_.path("work/link.log").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << "the link stays a link";
    EXPECT_TRUE(work_files_in(s_.path("work")).empty());
    EXPECT_EQ(names_in(s_.path("logs")), std::vector<std::string>{"LOG"});
  }
}

// A directory bind-mounted from the same file system has the same device
// number, but a rename does not cross the mounts (EXDEV): the new log must
// go beside the log first, as from another file system.
TEST_F(OwnFileSystems, ALogBehindABindMountOfTheSameFileSystemIsTrimmed) {
  ::mkdir(s_.path("real").c_str(), 0755);
  ::mkdir(s_.path("logs").c_str(), 0755);
  if (!s_.bind_mount("real", "logs")) GTEST_SKIP() << "cannot bind-mount here (needs root)";
  rel::configure(s_);
  const std::string log = sample_log();
  const Trimmed want = rel::trim_plainly(log, "BK");
  spit(s_.path("real/LOG"), log);
  const Result o = run(launch(s_.dir(), {"/a", "7", "logs/LOG", "BK"}));
  ASSERT_EQ(o.exit_code, 0) << o.describe();
  EXPECT_EQ(mask_memory_figures(slurp(s_.path("real/LOG"))), want.log);
  EXPECT_TRUE(work_files_in(s_.dir()).empty());
  EXPECT_TRUE(work_files_in(s_.path("real")).empty());
}

// The sizes at which a small file system fills up, from one that cannot
// take the archive's first block to one that takes everything: each run
// either trims exactly as in the plain case or stops with error 11 and
// the log as it was.
struct Sweep {
  int failed = 0;
  int trimmed = 0;
};

TEST_F(OwnFileSystems, AFullCurrentDirectoryWhileArchivingOrCopyingLeavesTheLogAsItWas) {
  rel::configure(s_);
  ::mkdir(s_.path("logs").c_str(), 0755);
  const std::string log = sample_log();
  const Trimmed want = rel::trim_plainly(log, "BK");
  const std::size_t need = want.archive.size() + want.log.size();
  Sweep sweep;
  for (std::size_t kib = 4; kib <= need / 1024 + 24; kib += 4) {
    SCOPED_TRACE(std::to_string(kib) + " KiB for an archive of " + std::to_string(want.archive.size()) +
                 " bytes and a new log of " + std::to_string(want.log.size()));
    if (!s_.mount_tmpfs("work", "size=" + std::to_string(kib) + "k")) GTEST_SKIP() << kNoMount;
    spit(s_.path("logs/LOG"), log);
    Launch l = launch(s_.path("work"), {"/a", "7", "../logs/LOG", "BK"});
    l.path_dirs = {s_.path("bin")};
    const Result o = run(l);
    if (o.exit_code == 0) {
      ++sweep.trimmed;
      EXPECT_EQ(mask_memory_figures(slurp(s_.path("logs/LOG"))), want.log);
      EXPECT_EQ(slurp(s_.path("work/" + archive_name("BK"))), want.archive);
    } else {
      ++sweep.failed;
      EXPECT_EQ(o.exit_code, 12) << o.describe();
      expect_stop_for(o, kWorkFile, "No space left on device");
      EXPECT_EQ(slurp(s_.path("logs/LOG")), log);
    }
    if (kib * 1024 < want.archive.size()) {
      EXPECT_NE(o.exit_code, 0) << "the archive cannot fit";
    }
    EXPECT_TRUE(work_files_in(s_.path("work")).empty());
    EXPECT_EQ(names_in(s_.path("logs")), std::vector<std::string>{"LOG"});
    s_.unmount("work");
  }
  EXPECT_GT(sweep.failed, 0);
  EXPECT_GT(sweep.trimmed, 0);
  std::printf("[ full current directory ] %d sizes failed cleanly, %d trimmed\n", sweep.failed, sweep.trimmed);
}

TEST_F(OwnFileSystems, AFullLogFileSystemWhileTheNewLogIsCopiedBesideItLeavesTheLogAsItWas) {
  rel::configure(s_);
  const std::string log = sample_log();
  const Trimmed want = rel::trim_plainly(log, "BK");
  Sweep sweep;
  for (std::size_t kib = log.size() / 1024 + 8; kib <= (log.size() + want.log.size()) / 1024 + 24; kib += 4) {
    SCOPED_TRACE(std::to_string(kib) + " KiB for a log of " + std::to_string(log.size()) + " bytes and a new log of " +
                 std::to_string(want.log.size()));
    if (!s_.mount_tmpfs("logs", "size=" + std::to_string(kib) + "k")) GTEST_SKIP() << kNoMount;
    spit(s_.path("logs/LOG"), log);
    const Result o = run(launch(s_.dir(), {"/a", "7", "logs/LOG", "BK"}));
    if (o.exit_code == 0) {
      ++sweep.trimmed;
      EXPECT_EQ(mask_memory_figures(slurp(s_.path("logs/LOG"))), want.log);
    } else {
      ++sweep.failed;
      EXPECT_EQ(o.exit_code, 12) << o.describe();
      expect_stop_for(o, kWorkFile, "No space left on device");
      EXPECT_EQ(slurp(s_.path("logs/LOG")), log);
    }
    EXPECT_TRUE(work_files_in(s_.dir()).empty());
    EXPECT_EQ(names_in(s_.path("logs")), std::vector<std::string>{"LOG"});
    s_.unmount("logs");
    ::unlink(s_.path(archive_name("BK")).c_str());
  }
  EXPECT_GT(sweep.failed, 0);
  EXPECT_GT(sweep.trimmed, 0);
  std::printf("[ full log file system ] %d sizes failed cleanly, %d trimmed\n", sweep.failed, sweep.trimmed);
}

}  // namespace

// --- system calls made to fail in a build of the program for the tests
// (failing_calls_main.cpp): a full disk, a failing disk and a rename across
// file systems without root or a mount, and interrupted calls.

namespace {

struct FailingCall {
  const char* what;
  std::string faults;  // LOGWEED_TEST_FAULTS
  std::string detail;  // the stop's detail line with DIR for the directory; empty for a trim
};

Result run_failing(const Scratch& s, const std::string& faults) {
  Launch l = launch(s.dir(), {"/a", "7", "LOG", "BK"});
  l.program = RELIABILITY_FAILING_CALLS_BIN;
  l.env = {{"LOGWEED_TEST_FAULTS", faults}};
  return run(l);
}

std::string with_dir(std::string text, const std::string& dir) {
  for (std::size_t at; (at = text.find("DIR")) != std::string::npos;) text.replace(at, 3, dir);
  return text;
}

}  // namespace

TEST(FailingCalls, AFullOrFailingDiskStopsWithTheFileAndItsReasonAndTheLogAsItWas) {
  const std::string archive = archive_name("BK");
  const FailingCall cases[] = {
      {"the new log fills the disk", "write ENOSPC TMP1.$$$ 20000", "TMP1.$$$ in DIR: No space left on device"},
      {"the new log, no room at all", "write ENOSPC TMP1.$$$ 0", "TMP1.$$$ in DIR: No space left on device"},
      {"the archive fills the disk", "write ENOSPC " + archive + " 9000", archive + " in DIR: No space left on device"},
      {"the entries find no room", "write ENOSPC TMP2.$$$ 0", "TMP2.$$$ in DIR: No space left on device"},
      {"the new log's fsync fails", "fsync EIO TMP1.$$$", "TMP1.$$$ in DIR: Input/output error"},
      {"the archive's fsync fails", "fsync EIO " + archive, archive + " in DIR: Input/output error"},
      {"the rename fails", "rename EIO TMP1.$$$", "DIR/LOG: Input/output error"},
      {"the copy beside the log fills the disk", "rename EXDEV TMP1.$$$\nwrite ENOSPC TMP3.$$$ 5000",
       "DIR: No space left on device"},
      {"the copy beside the log cannot be synced", "rename EXDEV TMP1.$$$\nfsync EIO TMP3.$$$",
       "DIR: Input/output error"},
      {"the copy beside the log cannot take the name", "rename EXDEV TMP1.$$$\nrename EIO TMP3.$$$",
       "DIR/LOG: Input/output error"},
      {"the new log cannot be synced before the copy", "rename EXDEV TMP1.$$$\nfsync EIO TMP1.$$$",
       "TMP1.$$$ in DIR: Input/output error"},
  };
  const std::string log = sample_log();
  for (const FailingCall& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    rel::configure(s);
    spit(s.path("LOG"), log);
    ::chmod(s.path("LOG").c_str(), 0640);
    const auto before = names_in(s.dir());
    const Result o = run_failing(s, c.faults);
    EXPECT_EQ(o.exit_code, 12) << o.describe();
    EXPECT_EQ(o.err, stop_lines(kWorkFile, with_dir(c.detail, real_path(s.dir()))));
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(slurp(s.path("LOG")), log);
    EXPECT_EQ(mode_of(s.path("LOG")), 0640u);
    EXPECT_EQ(names_in(s.dir()), before) << "no work file and no archive file left";
  }
}

TEST(FailingCalls, ARenameAcrossFileSystemsOrInterruptedCallsTrimAsUsual) {
  const std::string archive = archive_name("BK");
  const FailingCall cases[] = {
      {"the rename crosses file systems: the new log is copied beside the log", "rename EXDEV TMP1.$$$", ""},
      {"every read of the log is interrupted once", "read EINTR LOG", ""},
      {"every write of the new log is interrupted once", "write EINTR TMP1.$$$", ""},
      {"every write of the archive is interrupted once", "write EINTR " + archive, ""},
      {"every write of the entries is interrupted once", "write EINTR TMP2.$$$", ""},
      {"the copy beside the log, its reads and writes interrupted",
       "rename EXDEV TMP1.$$$\nread EINTR TMP1.$$$\nwrite EINTR TMP3.$$$", ""},
  };
  const std::string log = sample_log();
  const Trimmed want = rel::trim_plainly(log, "BK");
  for (const FailingCall& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    rel::configure(s);
    spit(s.path("LOG"), log);
    ::chmod(s.path("LOG").c_str(), 0640);
    const Result o = run_failing(s, c.faults);
    EXPECT_EQ(o.exit_code, 0) << o.describe();
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(mask_memory_figures(slurp(s.path("LOG"))), want.log);
    EXPECT_EQ(slurp(s.path(archive)), want.archive);
    EXPECT_EQ(mode_of(s.path("LOG")), 0640u);
    EXPECT_TRUE(work_files_in(s.dir()).empty());
  }
}

}  // namespace logweed
