// The detail line of an error stop: the file as the user named it plus the
// directory it was looked up in ("TMP1.$$$ in /var/log/binkd"; an absolute
// name is shown unchanged), and the system's reason.
#pragma once

#include <string>
#include <string_view>

#include "platform/result.h"

namespace logweed {

std::string file_in_directory(std::string_view name);
// A path split into name and directory: "LOGWEED.MSK in /var/log/binkd"
// for /var/log/binkd/LOGWEED.MSK.
std::string found_file(std::string_view path);
// file_in_directory, followed by ": " and the error's reason (the system's
// text for its error number, or why the file was refused).
std::string file_detail(std::string_view name, const platform::SystemError& error);
// For a name that is not a regular file: stat's error, or what the name is
// instead.
std::string missing_file_detail(const std::string& name);

// Shown after the detail line of a stop met after the log was replaced
// (ErrorStop::after_replacement): the error message says the log is
// unchanged, which by then is no longer true.
inline constexpr const char* kAfterReplacementNote =
    " (after the replacement: the log is trimmed, but what reached the old file meanwhile may be missing)";

}  // namespace logweed
