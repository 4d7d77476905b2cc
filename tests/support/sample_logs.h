// Logs for the tests: lines of each log type dated in December 2026, and
// big logs from the project's generator.
#pragma once

#include <cstddef>
#include <string>

namespace logweed::test_support {

// A line of the log type dated day (of December 2026) at 10:00; for FD and
// EZ a day header, for DB and BK an ordinary line.
std::string dated_line(const std::string& type, int day, const std::string& text);
// A line of the type that carries no date of its own (BK and DB lines all
// carry one: these get a dated form too).
std::string body_line(const std::string& type, int day, const std::string& text);
// n lines for a day, CR LF ended: the header (where the type has one) and
// then body lines.
std::string day_block(const std::string& type, int day, int n, const std::string& tag);

// The archive file's name on 22 December 2026.
std::string archive_name(const std::string& type);

// How many lines a completed run's entries take in a log of this type
// (no masking).
std::size_t entry_line_count(const std::string& type);

// A big log of `days` days up to 22 December 2026 from the log generator,
// made once and kept in the build tree; empty, and the test failed, when
// it cannot be made.
std::string big_log(const std::string& type, const std::string& size, int days = 200);

}  // namespace logweed::test_support
