// The one table of exit codes, every way a run ends, and the error
// messages shown with each error number.
#include "main/run_outcome.h"

#include <gtest/gtest.h>

#include <string>

namespace logweed {

namespace {

// Text and exit code are checked separately because the codes are not unique: four of the errors
// end with 10, so a caller cannot tell them apart by the code alone.
TEST(ErrorStops, MessagesAndExitCodes) {
  struct Case {
    ErrorNumber n;
    const char* message;
    int exit_code;
  };
  const Case cases[] = {
      {ErrorNumber::LogMissing, "Error: The log file specified doesn't exist.", 1},
      {ErrorNumber::LogOpen, "Error: Could not open log file.", 2},
      {ErrorNumber::TempOpen, "Error: Could not open temporary file.", 3},
      {ErrorNumber::ArchiveOpen, "Error: Could not open archiving file.", 4},
      {ErrorNumber::NoConfig, "Error: Could not find configuration file LOGWEED.CFG!", 5},
      {ErrorNumber::NoArchiverProgram, "Error: Archiving selected, but the archiving program doesn't exist!", 6},
      {ErrorNumber::NoArchiver, "Error: No archiver defined in LOGWEED.CFG!", 7},
      {ErrorNumber::NoDbridgePrm, "Error: Could not find DBRIDGE.PRM file!", 10},
      {ErrorNumber::WrongType, "Error: The log type specified is wrong!", 10},
      {ErrorNumber::OnlyDb, "Error: Can only speedcut DB log setups!", 10},
      {ErrorNumber::DbridgePrmOpen, "Error: Could not open DBRIDGE.PRM file!", 10},
      {ErrorNumber::WorkFileWrite, "Error: Could not write a work file; the log is unchanged.", 12},
      {ErrorNumber::Untrusted, "Error: Not using a file that others may change.", 13},
  };
  for (const Case& c : cases) {
    const int n = static_cast<int>(c.n);
    EXPECT_EQ(error_message(c.n), c.message) << "error " << n;
    // The detail text is the same in each row, so the number alone makes the codes differ.
    EXPECT_EQ(exit_code(ErrorStop{c.n, "detail"}), c.exit_code) << "error " << n;
    // A stop met after the replacement ends the same way.
    EXPECT_EQ(exit_code(ErrorStop{c.n, "detail", true}), c.exit_code) << "error " << n;
  }
  // Running out of memory has no row above; it shares 12 with a work file that could not be
  // written.
  EXPECT_EQ(exit_code(out_of_memory_stop()), 12);
}

// Holds the ends that are not an ErrorStop. The result of a trim is wrapped twice, Trimmed inside
// TrimOutcome inside RunOutcome, and exit_code has to see through both layers to reach the result
// of the archiver.
TEST(ExitCode, EveryOtherEndOfARun) {
  struct Case {
    const char* what;
    RunOutcome outcome;
    int exit_code;
  };
  // A failed archiver must show although the log was trimmed: Failed gives 11, while Succeeded and
  // a Trimmed without any archiver result give 0. A run that cuts nothing also counts as a
  // success.
  const Case cases[] = {
      {"--help", HelpAsked{}, 0},
      {"--version", VersionAsked{}, 0},
      {"a wrong command line", WrongCommandLine{"no arguments"}, 64},
      {"a 40-column terminal", TerminalRefused{}, 255},
      {"standard output lost", AnswerLost{}, 12},
      {"trimmed", TrimOutcome{Trimmed{}}, 0},
      {"trimmed and archived", TrimOutcome{Trimmed{ArchiverResult::Succeeded}}, 0},
      {"trimmed, but the archiver failed", TrimOutcome{Trimmed{ArchiverResult::Failed}}, 11},
      {"no cut", TrimOutcome{NoCut{"\nlines\n"}}, 0},
      {"a dry run", TrimOutcome{DryRunReport{"Dry run: ...\n"}}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(exit_code(c.outcome), c.exit_code) << c.what;
}

}  // namespace

}  // namespace logweed
