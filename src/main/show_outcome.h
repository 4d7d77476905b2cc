// Showing how a run ended: the answer on standard output, the usage, the
// error stop, the trim's lines; a completed trim shows nothing.
#pragma once

#include <string_view>

#include "main/run_outcome.h"

namespace logweed {

struct Toolkit;

// Shows the outcome. False when an answer meant for standard output could
// not be written (see write_answer): the run then ends as AnswerLost.
bool show_outcome(Toolkit& tk, const RunOutcome& outcome);

// Shows the error below the usage screen (on a terminal) or writes it to
// standard error, then the detail, if given, as a second standard error
// line prefixed "logweed: ", with kAfterReplacementNote behind it for a
// stop met after the replacement. Allocates nothing: it also reports
// running out of memory.
void fatal_stop(Toolkit& tk, const ErrorStop& stop);

}  // namespace logweed
