// The ways out of a run: the usage screen, the error stop and the clean-up
// that runs at every end.
#pragma once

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

// Paints the banner and usage screen; with exit_flag ends the program with
// exit code 0, else returns with the cursor at row 22, column 0. Without a
// terminal the screen goes to standard output as text, once per run.
void show_usage(RunState& run, bool exit_flag);

// Shows the error under the usage screen and ends the program.
[[noreturn]] void fatal_stop(RunState& run, int n);

// Closes every file, deletes the two temporary work files and leaves the
// terminal usable.
void exit_cleanup(RunState& run);

// Every end of the program goes through here: exit_cleanup, then exit.
[[noreturn]] void end_program(RunState& run, int exit_code);

// Text that a trim run's own stop prints under the usage screen.
void print_stop_text(RunState& run, std::string_view text);
