// The ways a run ends: the usage screen, an error stop, the trim's own stop,
// and the clean-up that runs at every exit. Only main ends the program.
#pragma once

#include <string_view>

#include "core/errors.h"

namespace logweed {

struct Toolkit;

// Paints the banner and usage screen as the background for what follows,
// with the cursor at row 22, column 0. Drawn only on a terminal; otherwise
// nothing is written. With exit_flag it answers --help instead.
void show_usage(Toolkit& tk, bool exit_flag);

// Prints the usage and exits with exit_code: for --help (0) on standard
// output, with a final line listing the other options; for an invalid
// command line (64) on standard error, followed by "logweed: " and what is
// wrong, if given. On a terminal, the usage screen is drawn and that line
// is written below it after the display is shut down.
[[noreturn]] void answer_with_usage(Toolkit& tk, int exit_code, std::string_view wrong = {});

// Shows the error below the usage screen (on a terminal) or writes it to
// standard error, then the detail, if given, as a second standard error
// line prefixed "logweed: ", and exits.
[[noreturn]] void fatal_stop(Toolkit& tk, int n, std::string_view detail = {});

// The trim's own stop: its lines below the usage screen, or alone on
// standard output without a terminal. Exits with code 0.
[[noreturn]] void trim_stop(Toolkit& tk, std::string_view text);

// Writes the run's answer (the stop lines, a dry-run report, the --help
// usage, the version) to standard output. If that fails (a closed pipe, a
// full disk, the file size limit), a standard error line names standard
// output and the reason, and the program exits with code 12: output that
// was never delivered is not a success.
void write_answer(Toolkit& tk, std::string_view text);

// Every exit goes through here: restores the terminal, flushes output and
// exits. By the time a stop reaches main, the trim has already closed its
// files and removed its work files (see trim_log for the archive file).
[[noreturn]] void end_program(Toolkit& tk, int exit_code);

}  // namespace logweed
