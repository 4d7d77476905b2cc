#include "platform/process.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/scratch.h"
#include "support/test_files.h"

namespace logweed {

namespace {

using logweed::platform::ChildEnd;
using logweed::platform::Result;
using logweed::platform::Termination;

enum class Way { Inheriting, OnPty };

std::ostream& operator<<(std::ostream& out, Way way) {
  return out << (way == Way::Inheriting ? "inheriting" : "on a pty");
}

struct Captured {
  Result<ChildEnd> result = ChildEnd{};
  std::string output;  // what reached the pty; empty when inheriting
};

// The termination word of a child that ended; -1 for a run that failed.
int word_of(const Result<ChildEnd>& ran) { return ran ? ran->value : -1; }

Captured run(Way way, const std::vector<std::string>& argv, platform::PtySize size = {}) {
  Captured captured;
  if (way == Way::Inheriting) {
    captured.result = platform::run_program(argv);
  } else {
    captured.result = platform::run_program_on_pty(
        argv, size, [&captured](std::string_view piece) { captured.output.append(piece); });
  }
  return captured;
}

std::vector<std::string> sh(const std::string& script) { return {"/bin/sh", "-c", script}; }

// Every child has been reaped: nothing is left for a wait to find.
void expect_no_children_left() {
  errno = 0;
  EXPECT_EQ(::waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

// Alive and not a zombie waiting for a reaper.
bool is_running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return false;
  const std::size_t after_name = line.rfind(") ");
  return after_name != std::string::npos && line.size() > after_name + 2 && line[after_name + 2] != 'Z' &&
         line[after_name + 2] != 'X';
}

class ProcessTest : public ::testing::Test {
 protected:
  // A test runner started in the background may pass SIGINT on ignored, and
  // a child cannot be interrupted then; the child inherits our default.
  void SetUp() override { old_sigint_ = std::signal(SIGINT, SIG_DFL); }
  void TearDown() override { std::signal(SIGINT, old_sigint_); }

  static constexpr Way kWays[] = {Way::Inheriting, Way::OnPty};

 private:
  void (*old_sigint_)(int) = SIG_DFL;
};

TEST_F(ProcessTest, ChildEndTellsHowTheChildEnded) {
  struct Case {
    const char* what;
    std::vector<std::string> argv;
    int value;
    Termination termination;
    int code;
  };
  const Case cases[] = {
      {"exit 0", sh("exit 0"), 0, Termination::Normal, 0},
      {"exit 3", sh("exit 3"), 3, Termination::Normal, 3},
      {"exit 255", sh("exit 255"), 255, Termination::Normal, 255},
      {"SIGKILL", sh("kill -KILL $$"), 2 * 256 + SIGKILL, Termination::Signalled, SIGKILL},
      {"SIGTERM", sh("kill -TERM $$"), 2 * 256 + SIGTERM, Termination::Signalled, SIGTERM},
      {"SIGINT", sh("kill -INT $$"), 1 * 256 + SIGINT, Termination::Interrupted, SIGINT},
  };
  for (Way way : kWays) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.what << ", " << way);
      const Result<ChildEnd> result = run(way, c.argv).result;
      ASSERT_TRUE(result) << result.error().reason();
      EXPECT_EQ(result->value, c.value);
      EXPECT_EQ(result->succeeded(), c.value == 0);
      EXPECT_EQ(result->termination(), c.termination);
      EXPECT_EQ(result->code(), c.code);
      expect_no_children_left();
    }
  }
}

TEST_F(ProcessTest, MissingProgramIsNotStarted) {
  for (Way way : kWays) {
    SCOPED_TRACE(::testing::Message() << way);
    const Result<ChildEnd> result = run(way, {"/nonexistent/archiver", "a"}).result;
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().op, platform::kStartOp);
    EXPECT_EQ(result.error().code, ENOENT);
    expect_no_children_left();
  }
}

TEST_F(ProcessTest, SignalDescriptionIsTheSystemsName) {
  EXPECT_EQ(platform::signal_description(SIGKILL), "Killed");
  EXPECT_EQ(platform::signal_description(SIGINT), "Interrupt");
}

TEST_F(ProcessTest, PtyOutputLargerThanAPipeBufferArrivesCompleteAndInOrder) {
  constexpr int kLines = 30000;  // about 170 KB, well past a 64 KiB pipe
  std::string expected;
  for (int i = 1; i <= kLines; ++i) expected += std::to_string(i) + "\r\n";

  const Captured captured = run(Way::OnPty, {"/usr/bin/seq", "1", std::to_string(kLines)});
  EXPECT_EQ(word_of(captured.result), 0);
  ASSERT_EQ(captured.output.size(), expected.size());
  EXPECT_TRUE(captured.output == expected) << "output differs from seq's lines";
  expect_no_children_left();
}

TEST_F(ProcessTest, PtyIsTheChildsTerminalWithTheGivenSize) {
  const Captured captured = run(Way::OnPty, sh("test -t 1 && test -t 2 && stty size <&1 && echo err >&2"), {8, 78});
  EXPECT_EQ(word_of(captured.result), 0);
  EXPECT_EQ(captured.output, "8 78\r\nerr\r\n");
}

TEST_F(ProcessTest, PtyReaderReturnsWhenTheChildEndsThoughABackgroundProcessHoldsIt) {
  // The grandchild keeps the terminal open; waiting for its end would let it
  // finish before we return.
  const Captured captured = run(Way::OnPty, sh("sleep 30 & echo $!"));
  EXPECT_EQ(word_of(captured.result), 0);
  const pid_t grandchild = std::stoi(captured.output);
  EXPECT_TRUE(is_running(grandchild)) << "returned only after the background process ended";
  ::kill(grandchild, SIGKILL);
}

TEST_F(ProcessTest, ChildInheritsOnlyTheStandardDescriptors) {
  // A descriptor opened without close-on-exec, as a careless library might.
  const int opened = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(opened, 0);
  const int stray = ::dup2(opened, 57);
  ::close(opened);
  ASSERT_EQ(stray, 57);
  for (Way way : kWays) {
    SCOPED_TRACE(::testing::Message() << way);
    EXPECT_EQ(word_of(run(way, sh("test -e /proc/self/fd/57 && exit 1; exit 0")).result), 0);
  }
  ::close(stray);
}

class ScratchDir : public ProcessTest {
 protected:
  test_support::Scratch scratch_;
  std::filesystem::path dir_ = scratch_.dir();
};

// Characters a shell would act on.
const std::string kShellBait = "a b  \"quoted\" 'single' ; echo hi && $(id) `id` $HOME * \\ |x";

TEST_F(ScratchDir, ArgumentReachesTheChildUnchanged) {
  const Captured printed = run(Way::OnPty, {"/usr/bin/printf", "%s", kShellBait});
  EXPECT_EQ(word_of(printed.result), 0);
  EXPECT_EQ(printed.output, kShellBait);

  const std::filesystem::path file = dir_ / kShellBait;
  EXPECT_EQ(word_of(run(Way::Inheriting, {"/usr/bin/touch", file.string()}).result), 0);
  EXPECT_TRUE(std::filesystem::exists(file));
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_), std::filesystem::directory_iterator{}), 1);
}

TEST_F(ScratchDir, InheritingChildWritesAfterWhatWeBufferedOnStandardOutput) {
  const std::filesystem::path file = dir_ / "stdout.txt";
  std::fflush(stdout);
  const int saved = ::dup(STDOUT_FILENO);
  std::FILE* sink = std::fopen(file.c_str(), "w");
  ASSERT_NE(sink, nullptr);
  ::dup2(::fileno(sink), STDOUT_FILENO);
  std::fputs("ours ", stdout);  // still in stdio's buffer when the child starts
  const Result<ChildEnd> result = platform::run_program({"/usr/bin/printf", "child's"});
  std::fflush(stdout);
  ::dup2(saved, STDOUT_FILENO);
  ::close(saved);
  std::fclose(sink);

  EXPECT_EQ(word_of(result), 0);
  EXPECT_EQ(test_support::slurp(file), "ours child's");
}

// A sink that fails (a screen that cannot be written to) must not leave
// the child at work unattended: it is waited for before the failure goes on.
TEST_F(ScratchDir, AFailingSinkWaitsForTheChildBeforeTheFailureGoesOn) {
  const std::filesystem::path done = dir_ / "done";
  const auto failing = [](std::string_view piece) {
    if (!piece.empty()) throw std::runtime_error("the screen failed");
  };
  EXPECT_THROW(
      platform::run_program_on_pty(sh("echo started; sleep 0.3; echo yes > '" + done.string() + "'"), {}, failing),
      std::runtime_error);
  EXPECT_EQ(test_support::slurp(done), "yes\n") << "returned before the child ended";
  expect_no_children_left();
}

// A script without a "#!" line is refused by the system ("Exec format
// error"); it runs with /bin/sh, as a shell or execvp would run it, and
// its arguments reach it unchanged.
TEST_F(ScratchDir, AScriptWithoutAHashBangLineRunsWithTheShell) {
  const std::filesystem::path script = dir_ / "packer";
  {
    std::ofstream out(script);
    out << "printf '%s|' \"$@\"\nexit 7\n";
  }
  std::filesystem::permissions(script, std::filesystem::perms::owner_all);
  for (Way way : kWays) {
    SCOPED_TRACE(way);
    const Captured ran = run(way, {script.string(), kShellBait, "-q"});
    ASSERT_TRUE(ran.result) << ran.result.error().reason();
    EXPECT_EQ(ran.result->value, 7);
    if (way == Way::OnPty) {
      EXPECT_EQ(ran.output, kShellBait + "|-q|");
    }
  }
  expect_no_children_left();
}

// A child whose end cannot be learnt (reaped behind our back) is no
// success.
TEST_F(ProcessTest, AChildReapedElsewhereIsNoSuccess) {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  struct sigaction old {};
  ::sigaction(SIGCHLD, &ignore, &old);
  const Result<ChildEnd> result = platform::run_program(sh("exit 0"));
  ::sigaction(SIGCHLD, &old, nullptr);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().op, platform::kWaitOp);
  EXPECT_EQ(result.error().code, ECHILD);
}

// Standard input and output given to the child: it reads the one file and
// writes the other; on a pty only its standard error reaches the terminal.
TEST_F(ScratchDir, GivenStreamsAreTheChildsStandardInputAndOutput) {
  const std::string text = "line one\r\n\x1a line two\n";
  test_support::spit(dir_ / "in", text);
  for (Way way : kWays) {
    SCOPED_TRACE(way);
    const platform::Fd input(::open((dir_ / "in").c_str(), O_RDONLY | O_CLOEXEC));
    const platform::Fd output(::open((dir_ / "out").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    ASSERT_TRUE(input.valid());
    ASSERT_TRUE(output.valid());
    const std::vector<std::string> argv = sh("cat; test -t 1 && echo stdout-is-a-terminal >&2; echo noted >&2");
    Captured ran;
    if (way == Way::Inheriting) {
      // Standard error inherited: sent away so that the test's own stays clean.
      const int err = ::open((dir_ / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
      std::fflush(stderr);
      const int saved = ::dup(STDERR_FILENO);
      ::dup2(err, STDERR_FILENO);
      ran.result = platform::run_program(argv, {input, output});
      ::dup2(saved, STDERR_FILENO);
      ::close(saved);
      ::close(err);
      EXPECT_EQ(test_support::slurp(dir_ / "err"), "noted\n");
    } else {
      ran.result = platform::run_program_on_pty(argv, {}, [&ran](std::string_view piece) { ran.output.append(piece); },
                                                {input, output});
      EXPECT_EQ(ran.output, "noted\r\n");
    }
    EXPECT_EQ(word_of(ran.result), 0);
    EXPECT_EQ(test_support::slurp(dir_ / "out"), text);
    // Ours stay open and as they were.
    EXPECT_EQ(::fcntl(input.get(), F_GETFD), FD_CLOEXEC);
    EXPECT_EQ(::lseek(input.get(), 0, SEEK_CUR), static_cast<off_t>(text.size()))
        << "the child read through our descriptor";
  }
  expect_no_children_left();
}

TEST_F(ScratchDir, ScriptInterpreterIsTheFirstWordOfTheHashBangLine) {
  struct Case {
    const char* what;
    std::string content;
    std::string interpreter;
  };
  const Case cases[] = {
      {"plain", "#!/bin/sh\necho hi\n", "/bin/sh"},
      {"blank and an argument", "#! /usr/bin/env python3\n", "/usr/bin/env"},
      {"tab and CR", "#!\t/opt/perl/bin/perl -w\r\n", "/opt/perl/bin/perl"},
      {"no line end", "#!/usr/local/bin/tclsh", "/usr/local/bin/tclsh"},
      // The system takes the CR for part of the name, as we do.
      {"CR LF line end", "#!/bin/sh\r\n", "/bin/sh\r"},
      {"no #! line", "echo hi\n", ""},
      {"a # comment", "# !/bin/sh\n", ""},
      {"#! alone", "#!\n", ""},
      {"empty file", "", ""},
      {"a name longer than the kernel reads", "#!/" + std::string(300, 'x') + "\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::spit(dir_ / "script", c.content);
    EXPECT_EQ(platform::script_interpreter((dir_ / "script").string()), c.interpreter);
  }
  EXPECT_EQ(platform::script_interpreter((dir_ / "missing").string()), "");
}

}  // namespace

}  // namespace logweed
