// The detail line of an error stop: a file as the user named it with the
// directory it was looked for in ("TMP1.$$$ in /var/log/binkd"; an absolute
// name as it stands), and the system's reason.
#pragma once

#include <string>
#include <string_view>

std::string file_in_directory(std::string_view name);
// A file a search found, by its name and the directory it was found in:
// "LOGWEED.MSK in /var/log/binkd" for /var/log/binkd/LOGWEED.MSK.
std::string found_file(std::string_view path);
// With the reason for error number err, when not 0.
std::string file_detail(std::string_view name, int err);
// For a name that is no regular file: the reason stat gives, or what the
// name is instead.
std::string missing_file_detail(const std::string& name);

// What a failure after the log's replacement adds to its detail line: the
// error's own line says the log is unchanged, which by then it is not.
inline constexpr const char* kAfterReplacementNote =
    " (after the replacement: the log is trimmed, but what reached the old file meanwhile may be missing)";
