// The ways out of a run: the usage screen, the error stop and the clean-up
// that runs at every end.
#pragma once

#include <string>
#include <string_view>

struct RunState;

// Error numbers of the error table.
enum ErrorNumber : int {
  kErrLogMissing = 0,
  kErrLogOpen = 1,
  kErrTempOpen = 2,
  kErrArchiveOpen = 3,
  kErrNoConfig = 4,
  kErrNoArchiverProgram = 5,
  kErrNoArchiver = 6,
  kErrNoDbridgePrm = 7,
  kErrWrongType = 8,
  kErrOnlyDb = 9,
  kErrDbridgePrmOpen = 10,
  kErrWorkFileWrite = 11,
};

std::string_view error_message(int n);
int error_exit_code(int n);

// The exit code of a wrong command line.
inline constexpr int kWrongCommandLineExit = 64;

// Paints the banner and usage screen as the backdrop of what follows, with
// the cursor at row 22, column 0. Only a terminal shows it: without one
// nothing is written. With exit_flag it is the answer to --help instead.
void show_usage(RunState& run, bool exit_flag);

// The usage as the answer: for --help (exit code 0) on standard output, for
// a wrong command line (exit code 64) on standard error; on a terminal as
// the usage screen. Ends the program with that exit code.
[[noreturn]] void answer_with_usage(RunState& run, int exit_code);

// Shows the error under the usage screen (on a terminal) or writes it to
// standard error, then the detail, when given, as a second line on standard
// error behind "logweed: ", and ends the program.
[[noreturn]] void fatal_stop(RunState& run, int n, std::string_view detail = {});

// Details of an error stop: a file as the user named it with the directory
// it was looked for in ("TMP1.$$$ in /var/log/binkd"; an absolute name as it
// stands), and the system's reason for error number err.
std::string file_in_directory(std::string_view name);
std::string file_detail(std::string_view name, int err);
// The work file (new log, entries or archive file) that failed, with its
// reason; else the reason errno gives for the work files' directory.
std::string work_file_failure(const RunState& run);
// The same for a name that is no regular file: the reason stat gives, or
// what the name is instead.
std::string missing_file_detail(const std::string& name);

// Closes every file, deletes the two temporary work files and leaves the
// terminal usable.
void exit_cleanup(RunState& run);

// Every end of the program goes through here: exit_cleanup, then exit.
[[noreturn]] void end_program(RunState& run, int exit_code);

// Text that a trim run's own stop prints under the usage screen; without a
// terminal, alone on standard output.
void print_stop_text(RunState& run, std::string_view text);
