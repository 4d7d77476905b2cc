#include "main/run_outcome.h"

#include "main/overloaded.h"

namespace logweed {

namespace {

// Error n is exit code n + 1 up to 6, 10 for 7 to 10, and n + 1 again from
// 11 on.
int error_exit_code(ErrorNumber number) {
  const int n = static_cast<int>(number);
  if (n >= 7 && n <= 10) return 10;
  return n + 1;
}

int trim_exit_code(const TrimOutcome& outcome) {
  return std::visit(Overloaded{
                        [](const Trimmed& trimmed) { return trimmed.archiver == ArchiverResult::Failed ? 11 : 0; },
                        [](const NoCut&) { return 0; },
                        [](const DryRunReport&) { return 0; },
                    },
                    outcome);
}

}  // namespace

int exit_code(const RunOutcome& outcome) {
  return std::visit(Overloaded{
                        [](const HelpAsked&) { return 0; },
                        [](const VersionAsked&) { return 0; },
                        [](const WrongCommandLine&) { return 64; },  // EX_USAGE
                        [](const TerminalRefused&) { return 255; },
                        [](const ErrorStop& stop) { return error_exit_code(stop.number); },
                        [](const TrimOutcome& trim) { return trim_exit_code(trim); },
                        // As a work file that cannot be written (error 11).
                        [](const AnswerLost&) { return 12; },
                    },
                    outcome);
}

}  // namespace logweed
