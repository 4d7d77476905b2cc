// The ways out of a run: the usage screen, the error stop, the trim's own
// stop and the clean-up that runs at every end. Only main ends the program.
#pragma once

#include <string_view>

#include "core/errors.h"

struct Toolkit;

// Paints the banner and usage screen as the backdrop of what follows, with
// the cursor at row 22, column 0. Only a terminal shows it: without one
// nothing is written. With exit_flag it is the answer to --help instead.
void show_usage(Toolkit& tk, bool exit_flag);

// The usage as the answer: for --help (exit code 0) on standard output,
// with a last line naming the other options; for a wrong command line (exit
// code 64) on standard error, followed there by "logweed: " and what is
// wrong, when given. On a terminal the usage screen, and the line below it
// once the display is given up. Ends the program with that exit code.
[[noreturn]] void answer_with_usage(Toolkit& tk, int exit_code, std::string_view wrong = {});

// Shows the error under the usage screen (on a terminal) or writes it to
// standard error, then the detail, when given, as a second line on standard
// error behind "logweed: ", and ends the program.
[[noreturn]] void fatal_stop(Toolkit& tk, int n, std::string_view detail = {});

// The trim's own stop: its lines under the usage screen; without a
// terminal, alone on standard output. Ends the program with exit code 0.
[[noreturn]] void trim_stop(Toolkit& tk, std::string_view text);

// Writes the run's answer (the stop lines, a dry run's report, the usage for
// --help, the version) to standard output. When it cannot be written (a
// closed pipe, a full disk, the file size limit), a line on standard error
// names standard output and the reason, and the program ends with exit code
// 12: an answer that never arrived is no success.
void write_answer(Toolkit& tk, std::string_view text);

// Every end of the program goes through here: the terminal left usable,
// the output flushed, then exit. The trim's files are closed, its work
// files removed and the archive file put back by the time a stop reaches
// main.
[[noreturn]] void end_program(Toolkit& tk, int exit_code);
