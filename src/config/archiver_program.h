// The ARCHIVER line's program, found as a shell finds a program, and
// checked before the run trusts it with the log's lines.
#pragma once

#include <string>

#include "core/errors.h"
#include "platform/result.h"

namespace logweed {

// The program's absolute path; or the stop: error 5 for a DOS program (a
// Linux archiver is needed) or a program not found, with what was searched
// and what to write in LOGWEED.CFG (config names that file); error 12 for
// a program that another user owns or may change.
platform::Result<std::string, ErrorStop> find_archiver_program(const std::string& program, const std::string& config);

}  // namespace logweed
