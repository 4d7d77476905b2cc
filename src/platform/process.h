// Running a child process from an argument vector (never through a shell)
// and waiting for it.
//
// DOS returned the child's termination word: the termination type times 256
// plus the exit code, or -1 when it could not be started. We keep that form
// for a child that ended; one that could not be started, or whose end could
// not be learnt, is a failure.
// A POSIX child killed by a signal has no exit code, so the low byte holds
// the signal number; Ctrl-C (SIGINT) stands in for DOS's Ctrl-Break.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fd.h"
#include "platform/result.h"

namespace logweed::platform {

enum class Termination : int {
  Normal = 0,       // exit code in the low byte
  Interrupted = 1,  // SIGINT
  Signalled = 2,    // any other signal, its number in the low byte
};

// How a child ended.
struct ChildEnd {
  int value = 0;  // type * 256 + exit code or signal

  [[nodiscard]] bool succeeded() const { return value == 0; }
  [[nodiscard]] Termination termination() const { return static_cast<Termination>(value / 256); }
  [[nodiscard]] int code() const { return value % 256; }  // the exit code, or the signal's number
};

// The operations of a failed run: the child could not be started, or it
// was started but its end could not be learnt (waitpid failed).
inline constexpr std::string_view kStartOp = "start";
inline constexpr std::string_view kWaitOp = "wait";

// Converts a waitpid() status to a termination word.
int spawn_result_from_wait_status(int status);

// strsignal's description of a signal ("Killed" for SIGKILL).
std::string signal_description(int signal);

// The files to give the child as its standard input and output (they
// must stay open while it runs); none means the program's own.
struct ChildStreams {
  ChildStreams() = default;
  ChildStreams(const Fd& in, const Fd& out) : input(&in), output(&out) {}
  const Fd* input = nullptr;
  const Fd* output = nullptr;
};

// How the child is set apart from the program, beyond its streams. The
// fields are applied in the child before it runs its program; each left at
// its default keeps the program's own. (Every run_program form takes one.)
struct ChildSetup {
  const Fd* directory = nullptr;  // its working directory
  std::optional<unsigned> umask;  // its file mode creation mask
  bool own_session = false;       // setsid: its own session and process group, no controlling terminal
  std::optional<std::vector<std::string>> environment;  // its whole environment, "NAME=value"
};

// A child in a session of its own (own_session) leads a process group of
// its own, with no controlling terminal: the terminal it may be given is
// not its controlling one, so it can neither open /dev/tty nor push input
// into a terminal (TIOCSTI). Its whole group is ended with SIGKILL once it
// has ended, whatever the way the run ends, so nothing it started goes on.

// Runs argv[0] (a path; no PATH search) with the program's standard streams
// or the streams given, after flushing stdio. A file exec rejects with
// ENOEXEC (a script without "#!") is run as /bin/sh FILE ARGS..., as execvp
// does. While the child runs, a stop signal is forwarded to it and the
// program waits for it to exit (see track_child).
[[nodiscard]] Result<ChildEnd> run_program(const std::vector<std::string>& argv, ChildStreams streams = {},
                                           const ChildSetup& setup = {});

// The same with the child's standard output (unless streams give it) and
// standard error on pipes made here, whose bytes go unchanged to the
// program's own standard output and standard error as they arrive; the
// program waits until the child has exited and its output is drained (a
// moment at most after the exit). For a child that must not hold the
// program's own descriptors.
[[nodiscard]] Result<ChildEnd> run_program_relayed(const std::vector<std::string>& argv, ChildStreams streams,
                                                   const ChildSetup& setup);

// Receives the child's output as it arrives; an empty chunk means the
// child has been quiet for a moment (a good time to render the output).
using OutputSink = std::function<void(std::string_view)>;

struct PtySize {
  int rows = 24;
  int cols = 80;
};

// Runs argv[0] with its standard output and error on a new pseudo-terminal
// of the given size (standard input is inherited), passes its output to
// sink, and returns once the child has exited and its output is drained.
// The pty's line discipline turns each LF into CR LF. Streams given replace
// standard input and standard output (then only standard error goes to the
// pty).
[[nodiscard]] Result<ChildEnd> run_program_on_pty(const std::vector<std::string>& argv, PtySize size,
                                                  const OutputSink& sink, ChildStreams streams = {},
                                                  const ChildSetup& setup = {});

// The null device opened for reading, as a child's standard input.
[[nodiscard]] Result<Fd> open_null_input();

// The interpreter named by the file's "#!" line, parsed as the kernel does
// (up to a space, tab or LF; a CR before the LF is part of the name); empty
// when the file cannot be read or has no such line.
std::string script_interpreter(const std::string& path);

}  // namespace logweed::platform
