// Reading a log that a mailer may be appending to while the run reads it.
#pragma once

#include <functional>
#include <string_view>

#include "platform/in_file.h"

// Hands the log's lines from its read position to its end to take, a piece
// of whole lines at a time (as InFile::next_lines cuts them), until take
// returns false. A last line without a line end may be one a writer is in
// the middle of: while the log grows it is given a moment to be finished
// (up to 50 ms of quiet, 200 ms in all), then handed over as it stands.
// Returns false when take stopped the reading.
bool read_lines_to_end(platform::InFile& log, const std::function<bool(std::string_view lines)>& take);
