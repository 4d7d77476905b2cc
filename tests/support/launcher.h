// The single way tests start programs: the built program (or another one)
// with its arguments, in a current directory of the test's choosing, with
// test directories searched before the system's in PATH, in a clean
// environment (only descriptors 0 to 2 open, SIGPIPE and SIGXFSZ at their
// defaults, whatever the test runner leaves open or ignored), the clock
// pinned by preloading libfaketime; optionally as another user, on a
// pseudo-terminal, with a umask, under resource limits or with its output
// going where nothing can be written; in the foreground (run) or in the
// background (Running), to be signalled, killed or waited for with a
// timeout.
//
// The clock is pinned by loading libfaketime directly into the program
// (LD_PRELOAD, FAKETIME), never through the faketime wrapper: it forks, so
// a signal sent to it would not reach the program.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/scratch.h"

namespace logweed::test_support {

// Noon of the test's today, for every run that depends on the date.
inline constexpr const char* kToday = "2026-12-22 12:00:00";

// The program under test: $LOGWEED_BIN, or the one built with the tests.
std::string logweed_binary();
// The program copied into dir/prog, for another user to run wherever the
// build tree lies.
std::string copy_of_program(const std::string& dir);

struct Identity {
  uid_t uid;
  gid_t gid;
};
// The unprivileged user "nobody", when this process may become it (root).
std::optional<Identity> unprivileged_user();

// A resource limit set in the child before the exec (soft and hard alike),
// as the shell's ulimit sets it: {RLIMIT_NOFILE, 8} is `ulimit -n 8`.
struct ResourceLimit {
  int resource;
  std::uint64_t value;
};

// Where standard output or error goes: a file that the Result reads, the
// full device (every write fails with ENOSPC), or a pipe whose reading end
// is closed (every write fails with EPIPE, or SIGPIPE ends the writer).
enum class Sink { Captured, DevFull, ClosedPipe };

struct Launch {
  std::string program;  // default: the built program; a bare name is looked up along PATH
  std::string dir;      // the current directory
  std::vector<std::string> args;
  std::optional<std::string> when = kToday;              // "YYYY-MM-DD hh:mm:ss", frozen; none: the real clock
  std::vector<std::string> path_dirs;                    // searched before the system's; default {dir/bin}
  std::vector<std::pair<std::string, std::string>> env;  // more variables, or others in place of ours
  std::optional<Identity> as;                            // run as this user
  bool terminal = false;                                 // standard output and error on a 25x80 pseudo-terminal
  mode_t umask_value = 022;
  std::vector<ResourceLimit> limits;
  Sink out_to = Sink::Captured;  // on a terminal launch, the terminal in any case
  Sink err_to = Sink::Captured;
  // A captured standard output is written from this offset on, the bytes
  // before it zeros: at a file size limit no greater, every write fails
  // with EFBIG while standard error still takes its lines.
  std::uint64_t out_offset = 0;
};

// The built program in dir with these arguments, the clock frozen at when.
Launch launch(const std::string& dir, std::vector<std::string> args, const std::string& when = kToday);
// Another program (argv[0] a path or a name along PATH) in dir, on the
// real clock.
Launch tool(const std::string& dir, std::vector<std::string> argv);

// How a program ended and what it wrote.
struct Result {
  int exit_code = -1;  // 128 + n when ended by signal n
  int signal = 0;      // the signal that ended it without an exit, else 0
  std::string out;     // on a terminal launch, all it drew there
  std::string err;
  [[nodiscard]] std::string describe() const;  // for failure messages
};

// A program running in the background. Its environment and argument
// vector are built before the fork, so that starting it is safe while the
// test has threads of its own.
class Running {
 public:
  explicit Running(const Launch& launch);
  ~Running();  // a program still running is killed and reaped
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

  [[nodiscard]] pid_t pid() const { return pid_; }
  // True once the program has ended; waits at most that long.
  bool ended_within(std::chrono::microseconds limit);
  [[nodiscard]] bool ended() const { return reaped_; }
  // What the program has drawn on its terminal so far (terminal launches).
  [[nodiscard]] const std::string& terminal_text() const { return terminal_text_; }
  // Sends a signal, only to a program not yet reaped (its pid is still its own).
  bool send(int sig);
  // Waits for the end.
  Result finish();

 private:
  void pump_terminal(int timeout_ms);
  bool try_reap();

  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = 0;
  int pty_master_ = -1;
  Scratch outputs_;  // where standard output and error go
  std::string terminal_text_;
};

// Runs the program to its end.
Result run(const Launch& launch);

}  // namespace logweed::test_support
