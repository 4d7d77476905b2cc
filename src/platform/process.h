// Running a child program: started from an argument vector, never through a
// shell, and waited for.
//
// DOS handed back the child's termination word: the way it ended times 256
// plus its exit code, or -1 when it could not be started. We keep that form.
// A POSIX child ended by a signal has no exit code, so the signal's number
// stands in the low byte; Ctrl-C (SIGINT) takes the place of DOS's Ctrl-Break.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

enum class Termination : int {
  Normal = 0,       // exit code in the low byte
  Interrupted = 1,  // SIGINT
  Signalled = 2,    // any other signal, its number in the low byte
};

struct SpawnResult {
  int value = -1;       // type * 256 + exit code or signal; -1 when not started
  int start_error = 0;  // errno of the failed start when value is -1
  int wait_error = 0;   // errno when the child's end could not be learnt (value -1)

  bool started() const { return value >= 0; }
  bool succeeded() const { return value == 0; }
  Termination termination() const { return static_cast<Termination>(value / 256); }
  int code() const { return value % 256; }  // the exit code, or the signal's number
};

// The result for a wait status as waitpid() reports it.
int spawn_result_from_wait_status(int status);

// The system's name for a signal ("Killed" for SIGKILL).
std::string signal_description(int signal);

// Open descriptors a child gets as its standard input and output in place
// of the program's own; -1 leaves the program's own.
struct ChildStreams {
  int input = -1;
  int output = -1;
};

// Runs argv[0] (a path; no PATH search) with the program's own standard
// input, output and error, or the streams given. Output streams are flushed
// first. A file the system refuses to run as a program (a script without a
// "#!" line) is run as /bin/sh FILE ARGS..., as execvp does. While the child
// runs, a stop signal is passed on to it and waited out (see track_child).
SpawnResult run_program(const std::vector<std::string>& argv, ChildStreams streams = {});

// Called with each piece of the child's output as it arrives; an empty piece
// says the child has been quiet for a moment (a good time to show the output).
using OutputSink = std::function<void(std::string_view)>;

struct PtySize {
  int rows = 24;
  int cols = 80;
};

// Runs argv[0] with its standard output and error on a new pseudo-terminal
// of the given size (standard input stays the program's own), hands what it
// writes to sink, and returns once the child has ended and its output has
// been drained. The terminal adds CR before each LF, as a terminal does.
// Streams given take the place of standard input, and of standard output
// (then only standard error is on the terminal).
SpawnResult run_program_on_pty(const std::vector<std::string>& argv, PtySize size,
                               const OutputSink& sink, ChildStreams streams = {});

// The interpreter that the "#!" line of the file at path names, as the
// system reads it (up to a blank, a tab or the LF; a CR before the LF is
// part of the name); empty when the file cannot be read or does not start
// with such a line.
std::string script_interpreter(const std::string& path);

}  // namespace platform
