// LOGWEED.CFG: the program's settings, one keyword and its value per line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"

namespace logweed {

struct Settings;
struct DosDrive;

enum class LookupMode { Presence = 1, Value = 2 };

// Splits a configuration file into lines, dropping LF, CR and 0x1A bytes.
std::vector<std::string> config_lines(std::string_view text);

// Finds the first line whose keyword (its first word; ";" starts a comment)
// matches key case-insensitively. Presence returns the keyword as written;
// Value returns the rest of the line after the keyword and the blanks and
// control characters following it (trailing blanks are kept). Later lines
// with the same keyword are ignored.
std::optional<std::string> config_lookup(const std::vector<std::string>& lines, std::string_view key, LookupMode mode);

// The values of every line whose keyword matches key, in file order: for
// a key given once per line, as DRIVE is.
std::vector<std::string> config_lookup_all(const std::vector<std::string>& lines, std::string_view key);

// MEMORY: the digits after leading white space, as a saturating 64-bit
// value; a minus sign or no digits give 0.
std::uint64_t parse_memory_value(std::string_view value);

// EXPLODING and COUNTER: "YES" in any case means on, anything else off.
bool parse_yes(std::string_view value);

// The ARCHIVER value split into the program (before the first blank or tab)
// and the option text (everything after it).
struct ArchiverSetting {
  std::string program;
  std::string options;
};
ArchiverSetting split_archiver_value(std::string_view value);

// The DRIVE lines ("DRIVE C: /home/fido/dos/c"): a drive letter and the
// directory a DOS emulator maps it to, the first line of each drive;
// lines that give no letter and directory are passed over.
std::vector<DosDrive> drive_lines(const std::vector<std::string>& lines);

// Finds LOGWEED.CFG (current directory, then PATH; in each place under
// that name or, when there is none, in another case) and reads it into
// settings. Returns an error stop for a missing file or archiver, or for a
// LOGWEED.CFG or archiver program that another user owns or can write.
std::optional<ErrorStop> read_config(Settings& settings);

// Only the DRIVE lines of LOGWEED.CFG, found and checked as read_config
// finds and checks it: none when it is not found or not to be trusted. A
// run as root reads them so from a LOGWEED.CFG of root's alone, to find
// the log DBRIDGE.PRM names before it knows whom it works as.
std::vector<DosDrive> read_drive_lines();

}  // namespace logweed
