// The ways out of a run: the usage screen, the error stop, the trim's own
// stop and the clean-up that runs at every end. Only main ends the program.
#pragma once

#include <string_view>

#include "core/errors.h"

struct RunState;

// Paints the banner and usage screen as the backdrop of what follows, with
// the cursor at row 22, column 0. Only a terminal shows it: without one
// nothing is written. With exit_flag it is the answer to --help instead.
void show_usage(RunState& run, bool exit_flag);

// The usage as the answer: for --help (exit code 0) on standard output,
// with a last line naming the other options; for a wrong command line (exit
// code 64) on standard error, followed there by "logweed: " and what is
// wrong, when given. On a terminal the usage screen, and the line below it
// once the display is given up. Ends the program with that exit code.
[[noreturn]] void answer_with_usage(RunState& run, int exit_code, std::string_view wrong = {});

// Shows the error under the usage screen (on a terminal) or writes it to
// standard error, then the detail, when given, as a second line on standard
// error behind "logweed: ", and ends the program.
[[noreturn]] void fatal_stop(RunState& run, int n, std::string_view detail = {});

// The trim's own stop: its lines under the usage screen; without a
// terminal, alone on standard output. Ends the program with exit code 0.
[[noreturn]] void trim_stop(RunState& run, std::string_view text);

// Closes every file, deletes the two temporary work files and leaves the
// terminal usable.
void exit_cleanup(RunState& run);

// Every end of the program goes through here: exit_cleanup, then exit.
[[noreturn]] void end_program(RunState& run, int exit_code);
