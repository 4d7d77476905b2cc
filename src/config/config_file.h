// LOGWEED.CFG: the program's settings, one key word and its value a line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/errors.h"

struct Settings;

enum class LookupMode { Presence = 1, Value = 2 };

// The text of a configuration file as lines, line ends and CR bytes dropped.
std::vector<std::string> config_lines(std::string_view text);

// Finds the first line whose key word (its first word; ";" starts a comment)
// equals the key in any case. Presence gives the key word as written, Value
// the line less its key word and the blanks and control characters after it
// (trailing blanks stay). Only the first such line counts.
std::optional<std::string> config_lookup(const std::vector<std::string>& lines,
                                         std::string_view key, LookupMode mode);

// MEMORY: digits after leading white space, in 64 bits (saturated); a minus
// sign or no digits give 0.
std::uint64_t parse_memory_value(std::string_view value);

// EXPLODING and COUNTER: "YES" in any case switches on, anything else off.
bool parse_yes(std::string_view value);

// The ARCHIVER value split into the program (before the first blank or tab)
// and the option text (everything after it).
struct ArchiverSetting {
  std::string program;
  std::string options;
};
ArchiverSetting split_archiver_value(std::string_view value);

// Finds and reads LOGWEED.CFG (current directory, then PATH) into the
// settings; or gives the stop for a missing file or archiver, or for a
// LOGWEED.CFG or archiver program that another user owns or may write.
std::optional<ErrorStop> read_config(Settings& settings);
