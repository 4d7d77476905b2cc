// Every way a run ends, as a value, and the one table of their exit codes.
#pragma once

#include <string>
#include <variant>

#include "core/errors.h"
#include "trim/trim_run.h"

namespace logweed {

// --help or --version: answered, even without a LOGWEED.CFG.
struct HelpAsked {};
struct VersionAsked {};

// A command line of no form: the usage, and what is wrong with it.
struct WrongCommandLine {
  std::string what;  // without the "logweed: " prefix
};

// A terminal of 40 columns or fewer, refused before anything is drawn.
struct TerminalRefused {};

// Standard output could not take the run's answer; a standard error line
// has said why.
struct AnswerLost {};

using RunOutcome =
    std::variant<HelpAsked, VersionAsked, WrongCommandLine, TerminalRefused, ErrorStop, TrimOutcome, AnswerLost>;

// The program's exit code for the outcome. A stop signal's end (128 + the
// signal) is not among them: the platform's handler exits by itself.
int exit_code(const RunOutcome& outcome);

}  // namespace logweed
