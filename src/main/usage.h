// The banner and usage screen, and the two answers made of it: --help, and
// a command line of no form.
#pragma once

#include <string_view>

namespace logweed {

struct Toolkit;

// Paints the banner and usage screen as the background for what follows,
// with the cursor at row 22, column 0. Drawn only on a terminal; otherwise
// nothing is written.
void show_usage(Toolkit& tk);

// Answers --help: the usage with a final line listing the other options,
// on the terminal or, without one, on standard output. False when standard
// output could not take it (see write_answer).
bool answer_help(Toolkit& tk);

// Answers a command line of no form: the usage on the terminal or, without
// one, on standard error, then "logweed: " and what is wrong on standard
// error; on a terminal that line is written below the screen after the
// display is shut down.
void answer_wrong_command_line(Toolkit& tk, std::string_view wrong);

}  // namespace logweed
