// The platform layer under failing system calls, injected through the
// system-call table: the effect of a full disk, an I/O error, a rename
// across file systems or an interrupted call on the work files and on file
// replacement.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/directory.h"
#include "platform/file_lock.h"
#include "platform/in_file.h"
#include "platform/out_file.h"
#include "platform/replace_file.h"
#include "platform/system_calls.h"
#include "support/raw_lines.h"
#include "support/scratch.h"
#include "support/test_files.h"

namespace logweed {

namespace {

using logweed::test_support::names_in;
using logweed::test_support::slurp;
using logweed::test_support::spit;

// What the fake calls do; one at a time, so plain globals.
struct Faults {
  long long write_room = -1;  // bytes writes still take; -1 without end
  int write_error = ENOSPC;
  bool interrupt = false;  // every read and write fails once with EINTR first
  bool interrupted = false;
  int fsync_error = 0;
  int rename_error = 0;  // for the first rename only
  int renames = 0;
  bool discard = false;  // writes take everything and keep nothing
  // The background fdatasync, run on its own thread: read once it is joined.
  int fdatasync_error = 0;
  int fdatasyncs = 0;
  bool fdatasync_elsewhere = false;    // not on the test's thread
  bool fdatasync_unsignalled = false;  // with every signal the program handles blocked
  bool fdatasync_done = false;
} g;

pthread_t g_test_thread;

platform::SystemCalls g_host = platform::host_calls();

bool interrupt_once() {
  if (!g.interrupt) return false;
  g.interrupted = !g.interrupted;
  if (g.interrupted) errno = EINTR;
  return g.interrupted;
}

ssize_t fake_read(int fd, void* buf, std::size_t n) {
  if (interrupt_once()) return -1;
  return g_host.read(fd, buf, n);
}

ssize_t fake_write(int fd, const void* buf, std::size_t n) {
  if (interrupt_once()) return -1;
  if (g.discard) return static_cast<ssize_t>(n);
  if (g.write_room < 0) return g_host.write(fd, buf, n);
  if (g.write_room == 0) {
    errno = g.write_error;
    return -1;
  }
  const ssize_t w = g_host.write(fd, buf, std::min<std::size_t>(n, static_cast<std::size_t>(g.write_room)));
  if (w > 0) g.write_room -= w;
  return w;
}

int fake_fsync(int fd) {
  if (g.fsync_error != 0) {
    errno = g.fsync_error;
    return -1;
  }
  return g_host.fsync(fd);
}

// Slow, so that a caller that does not wait for it would find it unfinished.
int fake_fdatasync(int fd) {
  ++g.fdatasyncs;
  g.fdatasync_elsewhere = ::pthread_equal(::pthread_self(), g_test_thread) == 0;
  sigset_t now;
  ::pthread_sigmask(SIG_SETMASK, nullptr, &now);
  g.fdatasync_unsignalled = true;
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT, SIGCHLD, SIGWINCH})
    g.fdatasync_unsignalled = g.fdatasync_unsignalled && sigismember(&now, sig) == 1;
  ::usleep(50 * 1000);
  g.fdatasync_done = true;
  if (g.fdatasync_error != 0) {
    errno = g.fdatasync_error;
    return -1;
  }
  return g_host.fdatasync(fd);
}

int fake_rename(int from_dir, const char* from, int to_dir, const char* to) {
  if (g.renames++ == 0 && g.rename_error != 0) {
    errno = g.rename_error;
    return -1;
  }
  return g_host.rename(from_dir, from, to_dir, to);
}

class FailingCalls : public ::testing::Test {
 protected:
  void SetUp() override {
    g = Faults{};
    g_test_thread = ::pthread_self();
    platform::system_calls = {fake_read,   g_host.pread,  fake_write,       fake_fsync,   fake_fdatasync,
                              fake_rename, g_host.remove, g_host.set_lease, g_host.close, g_host.spawn};
    scratch_.emplace();
    dir_ = scratch_->dir();
  }
  void TearDown() override {
    platform::system_calls = g_host;
    scratch_.reset();
  }
  [[nodiscard]] std::string path(const std::string& name) const { return dir_ + "/" + name; }

  std::optional<test_support::Scratch> scratch_;  // made afresh by each SetUp
  std::string dir_;
};

const std::string kText(300000, 'x');  // more than a buffer: written in pieces

TEST_F(FailingCalls, AFullDiskFailsTheFileWithENOSPCAndWhatFitWasWritten) {
  platform::OutFile out;
  ASSERT_TRUE(out.open_truncate(path("new")));
  g.write_room = 1000;
  out.write_raw(kText);
  const platform::Status synced = out.sync();
  ASSERT_FALSE(synced);
  EXPECT_EQ(synced.error().code, ENOSPC);
  EXPECT_EQ(out.status().error().code, ENOSPC);
  EXPECT_FALSE(out.close()) << "a failure since opening fails the close";
  EXPECT_EQ(slurp(path("new")), kText.substr(0, 1000));
}

TEST_F(FailingCalls, AFailingFsyncFailsTheSyncWithEIO) {
  platform::OutFile out;
  ASSERT_TRUE(out.open_truncate(path("new")));
  out.write_raw("a line\n");
  g.fsync_error = EIO;
  const platform::Status synced = out.sync();
  ASSERT_FALSE(synced);
  EXPECT_EQ(synced.error().code, EIO);
  EXPECT_EQ(synced.error().op, "fsync");
  EXPECT_FALSE(out.close());
}

// A large file is made durable bit by bit while it is written: an
// fdatasync on a thread of its own, which never takes a signal, is waited
// for before the file is synced, closed or abandoned, and its failure fails
// the file like a failed write.
TEST_F(FailingCalls, ALargeFileIsSyncedInTheBackgroundAndWaitedForAtItsEnd) {
  enum class End { Sync, Close, Abandon };
  const std::string mib(1u << 20, 'x');
  for (const int error : {0, EIO}) {
    for (const End end : {End::Sync, End::Close, End::Abandon}) {
      SCOPED_TRACE(testing::Message() << "fdatasync error " << error << ", end " << static_cast<int>(end));
      TearDown();
      SetUp();
      g.discard = true;
      g.fdatasync_error = error;
      platform::OutFile out;
      ASSERT_TRUE(out.open_truncate(path("new")));
      for (int i = 0; i < 70; ++i) out.write_raw(mib);
      platform::Status ended;
      if (end == End::Sync) ended = out.sync();
      if (end == End::Close) ended = out.close();
      if (end == End::Abandon) out.abandon();
      EXPECT_EQ(g.fdatasyncs, 1) << "one started at 64 MiB";
      EXPECT_TRUE(g.fdatasync_done) << "waited for";
      EXPECT_TRUE(g.fdatasync_elsewhere);
      EXPECT_TRUE(g.fdatasync_unsignalled);
      if (end != End::Abandon) {
        EXPECT_EQ(ended.ok(), error == 0);
        EXPECT_EQ(ended ? 0 : ended.error().code, error);
      }
    }
  }
}

TEST_F(FailingCalls, InterruptedReadsAndWritesAreRetried) {
  g.interrupt = true;
  {
    platform::OutFile out;
    ASSERT_TRUE(out.open_truncate(path("new")));
    out.write_raw(kText);
    out.write_raw("\nlast\n");
    EXPECT_TRUE(out.sync());
    EXPECT_TRUE(out.close());
  }
  EXPECT_EQ(slurp(path("new")), kText + "\nlast\n");
  platform::InFile in;
  ASSERT_TRUE(in.open(path("new")));
  const std::vector<std::string> lines = test_support::raw_lines(in);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].size(), kText.size() + 1);
  EXPECT_EQ(lines[1], "last\n");
  EXPECT_TRUE(in.status());
}

// A finished new file and the file it is to replace.
class Replacing : public FailingCalls {
 protected:
  void SetUp() override {
    FailingCalls::SetUp();
    asked_ = 0;
    renamed_ = 0;
    spit(path("old"), "old\n");
    ::chmod(path("old").c_str(), 0640);
    auto target = platform::resolve_target(path("old"));
    ASSERT_TRUE(target) << target.error().reason();
    target_ = *target;
    auto dir = platform::Directory::open(dir_);
    ASSERT_TRUE(dir) << dir.error().reason();
    directory_ = std::move(*dir);
    // Read and written, as the run's work files are.
    auto made = directory_.create_file("new", platform::Access::ReadWrite, 0600);
    ASSERT_TRUE(made) << made.error().reason();
    new_file_.adopt(std::move(*made));
    new_file_.write_raw("new\n");
    ASSERT_TRUE(lock_.acquire(new_file_, 0));
  }
  platform::ReplaceOutcome replace() {
    return platform::put_in_place({.new_file = new_file_,
                                   .new_directory = directory_,
                                   .new_name = "new",
                                   .target_directory = directory_,
                                   .target_name = "old",
                                   .target = target_,
                                   .lock = lock_,
                                   .temp_counter = counter_,
                                   .new_slot = 0,
                                   .beside_slot = 2,
                                   .still_the_target = [this] { return asked_++ < allowed_; },
                                   .on_renamed = [this] { on_renamed(); }});
  }
  // What the hook finds: the target already replaced, a stop held back.
  void on_renamed() {
    ++renamed_;
    replaced_at_hook_ = slurp(path("old")) == "new\n";
    sigset_t now;
    ::pthread_sigmask(SIG_SETMASK, nullptr, &now);
    held_at_hook_ = sigismember(&now, SIGINT) == 1 && sigismember(&now, SIGTERM) == 1 && sigismember(&now, SIGHUP) == 1;
  }
  mode_t mode_of(const std::string& name) const {
    struct stat st {};
    ::stat(path(name).c_str(), &st);
    return st.st_mode & 07777;
  }

  platform::ReplaceTarget target_;
  platform::Directory directory_;
  platform::OutFile new_file_;
  platform::FileLock lock_;
  std::uint16_t counter_ = 0;
  int asked_ = 0;
  int allowed_ = 2;
  int renamed_ = 0;
  bool replaced_at_hook_ = false;
  bool held_at_hook_ = false;
};

TEST_F(Replacing, TheRenamedHookRunsOnceRightAfterTheRenameWithTheStopSignalsHeld) {
  for (const int rename_error : {0, EXDEV}) {
    SCOPED_TRACE(rename_error == 0 ? "renamed" : "copied beside first");
    TearDown();
    SetUp();
    g.rename_error = rename_error;
    ASSERT_TRUE(new_file_.flush());
    ASSERT_TRUE(replace().done());
    EXPECT_EQ(renamed_, 1);
    EXPECT_TRUE(replaced_at_hook_);
    EXPECT_TRUE(held_at_hook_);
    sigset_t now;
    ::pthread_sigmask(SIG_SETMASK, nullptr, &now);
    EXPECT_EQ(sigismember(&now, SIGTERM), 0) << "released afterwards";
  }
}

TEST_F(Replacing, ARenameAcrossFileSystemsCopiesTheNewFileBesideTheTargetFirst) {
  g.rename_error = EXDEV;
  const platform::ReplaceOutcome o = replace();
  ASSERT_TRUE(o.done()) << o.error.reason();
  EXPECT_TRUE(o.copied_beside);
  EXPECT_EQ(asked_, 2) << "asked before either rename";
  EXPECT_EQ(slurp(path("old")), "new\n");
  EXPECT_EQ(mode_of("old"), 0640u) << "the copy takes the target's mode";
  EXPECT_EQ(names_in(dir_), (std::vector<std::string>{"new", "old"})) << "the new file stays for its owner";
  EXPECT_TRUE(lock_.held()) << "the copy is locked when it takes the name";
}

TEST_F(Replacing, EachWayItFailsReportsTheStepTheErrnoAndThePathAndLeavesTheTarget) {
  struct Case {
    const char* what;
    int rename_error;
    int fsync_error;
    long long write_room;
    int allowed;
    platform::ReplaceStep step;
    int error;
    std::string path;  // the name in the directory, as the caller gave it
  };
  const Case cases[] = {
      {"refused at once", 0, 0, -1, 0, platform::ReplaceStep::Refused, 0, "old"},
      {"the rename fails", EIO, 0, -1, 2, platform::ReplaceStep::Rename, EIO, "old"},
      {"the new file cannot be synced", EXDEV, EIO, -1, 2, platform::ReplaceStep::NewFile, EIO, "new"},
      {"the new file cannot be written out", EXDEV, 0, 0, 2, platform::ReplaceStep::NewFile, ENOSPC, "new"},
      {"refused once copied", EXDEV, 0, -1, 1, platform::ReplaceStep::Refused, 0, "old"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    g.rename_error = c.rename_error;
    g.fsync_error = c.fsync_error;
    g.write_room = c.write_room;
    allowed_ = c.allowed;
    const platform::ReplaceOutcome o = replace();
    EXPECT_EQ(o.step, c.step);
    EXPECT_EQ(o.error.code, c.error);
    EXPECT_EQ(o.error.path, c.path == "new" ? c.path : path(c.path));
    EXPECT_FALSE(o.copied_beside);
    EXPECT_EQ(slurp(path("old")), "old\n");
    EXPECT_EQ(mode_of("old"), 0640u);
    EXPECT_EQ(names_in(dir_), (std::vector<std::string>{"new", "old"})) << "no copy left beside the target";
    EXPECT_EQ(renamed_, 0) << "no hook without a rename";
  }
}

TEST_F(Replacing, ACopyBesideThatFillsTheDiskIsRemovedAndTheDirectoryNamed) {
  g.rename_error = EXDEV;
  ASSERT_TRUE(new_file_.flush());
  g.write_room = 2;  // the copy takes two of the four bytes
  const platform::ReplaceOutcome o = replace();
  EXPECT_EQ(o.step, platform::ReplaceStep::CopyBeside);
  EXPECT_EQ(o.error.code, ENOSPC);
  EXPECT_EQ(o.error.path, dir_);
  EXPECT_EQ(slurp(path("old")), "old\n");
  EXPECT_EQ(names_in(dir_), (std::vector<std::string>{"new", "old"}));
}

}  // namespace

}  // namespace logweed
