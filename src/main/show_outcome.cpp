#include "main/show_outcome.h"

#include <cstdio>
#include <string>

#include "core/error_detail.h"
#include "core/version.h"
#include "main/answer.h"
#include "main/overloaded.h"
#include "main/usage.h"
#include "platform/terminal.h"
#include "screen/toolkit.h"

namespace logweed {

namespace {

// The search found no cut: its lines below the usage screen, or alone on
// standard output without a terminal.
bool show_no_cut(Toolkit& tk, std::string_view lines) {
  show_usage(tk);
  std::fflush(stdout);
  if (tk.terminal()) {
    // Write the lines below the screen after shutting it down, so the
    // shell prompt follows them instead of overwriting them.
    toolkit_shutdown(tk);
  } else {
    // Without a screen, drop the leading blank line that separates the text
    // from it.
    while (!lines.empty() && lines.front() == '\n') lines.remove_prefix(1);
  }
  return write_answer(lines);
}

bool show_dry_run(Toolkit& tk, const DryRunReport& report) {
  // The report goes below the display, after the terminal is restored.
  toolkit_shutdown(tk);
  std::fflush(stdout);
  return write_answer(report.text);
}

bool show_trim(Toolkit& tk, const TrimOutcome& outcome) {
  return std::visit(Overloaded{
                        [](const Trimmed&) { return true; },
                        [&tk](const NoCut& no_cut) { return show_no_cut(tk, no_cut.lines); },
                        [&tk](const DryRunReport& report) { return show_dry_run(tk, report); },
                    },
                    outcome);
}

}  // namespace

void fatal_stop(Toolkit& tk, const ErrorStop& stop) {
  const std::string_view message = error_message(stop.number);
  if (tk.terminal()) {
    show_usage(tk);
    screen_text_at(tk.screen, 22, 0, 0x8E, message);
    place_cursor(tk.screen, 23, 0);
    screen_refresh(tk, true);
    // On a terminal, write the detail below the screen after shutting it down.
    toolkit_shutdown(tk);
  }
  std::fflush(stdout);
  // Written piece by piece without allocating.
  if (!tk.terminal()) {
    platform::write_to_stderr(message);
    platform::write_to_stderr("\n");
  }
  if (!stop.detail.empty() || stop.after_replacement) {
    platform::write_to_stderr("logweed: ");
    // The names in it are shown escaped, whoever made them.
    write_shown(stop.detail, [](std::string_view piece) { platform::write_to_stderr(piece); });
    if (stop.after_replacement) platform::write_to_stderr(kAfterReplacementNote);
    platform::write_to_stderr("\n");
  }
}

bool show_outcome(Toolkit& tk, const RunOutcome& outcome) {
  return std::visit(Overloaded{
                        [&tk](const HelpAsked&) { return answer_help(tk); },
                        [](const VersionAsked&) {
                          return write_answer(std::string(kProgramName).append(" ").append(kVersion).append("\n"));
                        },
                        [&tk](const WrongCommandLine& wrong) {
                          answer_wrong_command_line(tk, wrong.what);
                          return true;
                        },
                        [](const TerminalRefused&) {
                          std::fputs(kRefusedTerminalMessage, stderr);
                          return true;
                        },
                        [&tk](const ErrorStop& stop) {
                          fatal_stop(tk, stop);
                          return true;
                        },
                        [&tk](const TrimOutcome& trim) { return show_trim(tk, trim); },
                        [](const AnswerLost&) { return true; },
                    },
                    outcome);
}

}  // namespace logweed
