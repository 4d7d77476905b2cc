// Error stops: their numbers and messages. A stop is thrown where the
// problem is met (or returned by a step that reports it as a value) and
// ends the run in run() (src/main), which shows it, restores the terminal
// and returns its exit code.
#pragma once

#include <new>
#include <string>
#include <string_view>
#include <utility>

namespace logweed {

enum class ErrorNumber : int {
  LogMissing = 0,
  LogOpen = 1,
  TempOpen = 2,
  ArchiveOpen = 3,
  NoConfig = 4,
  NoArchiverProgram = 5,
  NoArchiver = 6,
  NoDbridgePrm = 7,
  WrongType = 8,
  OnlyDb = 9,
  DbridgePrmOpen = 10,
  WorkFileWrite = 11,
  Untrusted = 12,
};

std::string_view error_message(ErrorNumber n);

// An error stop: the error number and, when known, a detail line (the file
// and the system's reason).
struct ErrorStop {
  ErrorNumber number = ErrorNumber::LogMissing;
  std::string detail;
  // Met once the new log had taken the old one's place: the message's "the
  // log is unchanged" is then no longer true, and the detail line, when
  // shown, says so (kAfterReplacementNote).
  bool after_replacement = false;
};

[[noreturn]] inline void stop_with_error(ErrorNumber number, std::string detail = {}) {
  throw ErrorStop{number, std::move(detail)};
}

// Running out of memory (std::bad_alloc, wherever an allocation failed) is
// error 11 like a work file that cannot be written. Making this stop
// allocates nothing: its detail fits in the string itself.
inline ErrorStop out_of_memory_stop(bool after_replacement = false) {
  return ErrorStop{ErrorNumber::WorkFileWrite, "out of memory", after_replacement};
}

// Runs a step that comes once the new log has taken the old one's place:
// every stop it meets, running out of memory included, says so.
template <class Step>
auto after_the_replacement(Step&& step) -> decltype(step()) {
  try {
    return step();
  } catch (ErrorStop& stop) {
    stop.after_replacement = true;
    throw;
  } catch (const std::bad_alloc&) {
    throw out_of_memory_stop(true);
  }
}

}  // namespace logweed
