// Error stops: their numbers, messages and exit codes. A stop is thrown
// where the problem is detected and caught only in main, which prints it,
// restores the terminal and exits.
#pragma once

#include <string>
#include <string_view>
#include <utility>

namespace logweed {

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

// Exit code for an invalid command line (EX_USAGE).
inline constexpr int kWrongCommandLineExit = 64;

// An error stop: the error number and, when known, a detail line (the file
// and the system's reason).
struct ErrorStop {
  int number = 0;
  std::string detail;
};

// Thrown when the log has nothing to trim: text holds the lines to print,
// each ending in a newline; the exit code is 0.
struct TrimStop {
  std::string text;
};

[[noreturn]] inline void stop_with_error(int number, std::string detail = {}) {
  throw ErrorStop{number, std::move(detail)};
}

}  // namespace logweed
