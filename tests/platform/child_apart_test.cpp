// A child set apart from the program (ChildSetup): in a session of its own
// with no controlling terminal, with the environment given and nothing
// else, its output relayed byte for byte, and its process group ended once
// it has ended.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/directory.h"
#include "platform/process.h"
#include "support/scratch.h"
#include "support/test_files.h"

namespace logweed {

namespace {

using platform::ChildSetup;
using test_support::Scratch;
using test_support::slurp;

// The program's standard output and error sent to files for a scope.
class StandardStreamsToFiles {
 public:
  explicit StandardStreamsToFiles(const Scratch& s) : out_(s.path("out")), err_(s.path("err")) {
    std::fflush(nullptr);
    saved_out_ = ::dup(1);
    saved_err_ = ::dup(2);
    const int out = ::open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    ::dup2(out, 1);
    ::dup2(err, 2);
    ::close(out);
    ::close(err);
  }
  ~StandardStreamsToFiles() { restore(); }
  void restore() {
    if (saved_out_ < 0) return;
    ::dup2(saved_out_, 1);
    ::dup2(saved_err_, 2);
    ::close(saved_out_);
    ::close(saved_err_);
    saved_out_ = saved_err_ = -1;
  }
  [[nodiscard]] std::string out() const { return slurp(out_); }
  [[nodiscard]] std::string err() const { return slurp(err_); }

 private:
  std::string out_, err_;
  int saved_out_ = -1, saved_err_ = -1;
};

// Fields 6 and 7 of the child's /proc/PID/stat (its session and its
// controlling terminal) and its pid, as the shell script below prints them.
const char* const kSessionScript =
    "read -r stat < /proc/$$/stat; set -- ${stat##*) }; echo \"$$ $4 $5\"; "
    "if (: > /dev/tty) 2>/dev/null; then echo tty; else echo no tty; fi";

TEST(ChildApart, InASessionOfItsOwnItHasNoControllingTerminal) {
  Scratch s;
  ChildSetup setup;
  setup.own_session = true;
  std::string output;
  const auto end = platform::run_program_on_pty(
      {"/bin/sh", "-c", kSessionScript}, {24, 80}, [&output](std::string_view bytes) { output.append(bytes); }, {},
      setup);
  ASSERT_TRUE(end && end->succeeded());
  std::istringstream lines(output);
  long pid = 0, session = 0, tty = -1;
  lines >> pid >> session >> tty;
  EXPECT_EQ(session, pid) << output << "its own session";
  EXPECT_EQ(tty, 0) << output << "no controlling terminal, though its output is a terminal";
  EXPECT_NE(output.find("no tty"), std::string::npos) << output;
}

TEST(ChildApart, ItsEnvironmentIsTheOneGivenAndNoOther) {
  Scratch s;
  ChildSetup setup;
  setup.environment = std::vector<std::string>{"PATH=/usr/bin:/bin", "ONLY=this"};
  {
    StandardStreamsToFiles streams(s);
    const auto end = platform::run_program_relayed({"/usr/bin/env"}, {}, setup);
    streams.restore();
    ASSERT_TRUE(end && end->succeeded());
    EXPECT_EQ(streams.out(), "PATH=/usr/bin:/bin\nONLY=this\n");
  }
}

TEST(ChildApart, ItsOutputReachesTheProgramsStreamsByteForByte) {
  Scratch s;
  std::string bytes;
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  for (int i = 0; i < 400; ++i) bytes += "a line long enough to fill more than one pipe buffer\r\n";
  test_support::spit(s.path("bytes"), bytes);
  StandardStreamsToFiles streams(s);
  const auto end = platform::run_program_relayed(
      {"/bin/sh", "-c", "cat \"$0\"; printf 'to err\\033[0m' >&2; exit 3", s.path("bytes")}, {}, {});
  streams.restore();
  ASSERT_TRUE(end);
  EXPECT_EQ(end->code(), 3);
  EXPECT_EQ(streams.out(), bytes);
  EXPECT_EQ(streams.err(), "to err\x1b[0m");
}

// The working directory and umask given hold in every way a child is run,
// with a session and an environment of its own too: a user's archiver,
// relayed from cron or on a pty of its own, works in the run's private
// directory and makes nothing wider than the log.
TEST(ChildApart, ItsDirectoryAndUmaskHoldInEveryWayItIsRun) {
  Scratch s;
  const mode_t own_umask = ::umask(022);
  ::umask(own_umask);
  ::mkdir(s.path("work").c_str(), 0700);
  const auto work = platform::Directory::open(s.path("work"));
  ASSERT_TRUE(work);
  ChildSetup setup;
  setup.directory = &work->fd();
  setup.umask = 0137;
  setup.own_session = true;
  setup.environment = std::vector<std::string>{"PATH=/usr/bin:/bin"};
  const std::vector<std::string> argv = {"/bin/sh", "-c", "pwd; umask"};
  const std::string want = s.path("work") + "\n0137\n";
  {
    StandardStreamsToFiles streams(s);
    const auto end = platform::run_program(argv, {}, setup);
    streams.restore();
    ASSERT_TRUE(end && end->succeeded());
    EXPECT_EQ(streams.out(), want) << "plain";
  }
  {
    StandardStreamsToFiles streams(s);
    const auto end = platform::run_program_relayed(argv, {}, setup);
    streams.restore();
    ASSERT_TRUE(end && end->succeeded());
    EXPECT_EQ(streams.out(), want) << "relayed";
  }
  std::string output;
  const auto end = platform::run_program_on_pty(
      argv, {24, 80}, [&output](std::string_view bytes) { output.append(bytes); }, {}, setup);
  ASSERT_TRUE(end && end->succeeded());
  EXPECT_EQ(output, s.path("work") + "\r\n0137\r\n") << "on a pty";
  EXPECT_EQ(::umask(own_umask), own_umask) << "the program's own umask is as it was";
}

// What the child leaves behind in its group is ended; a child that shares
// the program's group is left alone (the program's own group is its
// caller's).
TEST(ChildApart, WhatItLeavesInItsGroupIsEndedWithIt) {
  for (const bool own_session : {true, false}) {
    SCOPED_TRACE(own_session ? "its own session" : "the program's session");
    Scratch s;
    ChildSetup setup;
    setup.own_session = own_session;
    const std::string pid_file = s.path("left");
    StandardStreamsToFiles streams(s);
    const auto end = platform::run_program_relayed(
        {"/bin/sh", "-c", "sleep 30 >/dev/null 2>&1 & echo $! > \"$0\"", pid_file}, {}, setup);
    streams.restore();
    ASSERT_TRUE(end && end->succeeded());
    const pid_t left = static_cast<pid_t>(std::stol("0" + slurp(pid_file)));
    ASSERT_GT(left, 0);
    const auto dead = [left] {
      const std::string stat = slurp("/proc/" + std::to_string(left) + "/stat");
      const std::size_t close = stat.rfind(')');
      return ::kill(left, 0) != 0 || (close != std::string::npos && stat[close + 2] == 'Z');
    };
    bool gone = dead();
    for (int i = 0; i < 2000 && own_session && !gone; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      gone = dead();
    }
    EXPECT_EQ(gone, own_session);
    ::kill(left, SIGKILL);
  }
}

}  // namespace

}  // namespace logweed
