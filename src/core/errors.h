// The error stops: their numbers, messages and exit codes, and the stops a
// run can end with, thrown where they are met and caught in main alone,
// which prints them, restores the terminal and ends the program.
#pragma once

#include <string>
#include <string_view>
#include <utility>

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
  kErrUntrusted = 12,
};

std::string_view error_message(int n);
int error_exit_code(int n);

// The exit code of a wrong command line.
inline constexpr int kWrongCommandLineExit = 64;

// An error stop: the error's number and, when known, a detail line (the
// file and the system's reason).
struct ErrorStop {
  int number = 0;
  std::string detail;
};

// The trim's own stop when the log holds nothing to trim from: its lines,
// each behind a line end, and exit code 0.
struct TrimStop {
  std::string text;
};

[[noreturn]] inline void stop_with_error(int number, std::string detail = {}) {
  throw ErrorStop{number, std::move(detail)};
}
