// DBRIDGE.PRM, D'Bridge's parameter file: read for the days to keep, the
// log file name and whether D'Bridge writes times with hundredths.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/errors.h"

namespace logweed {

struct DbridgeParams {
  std::int16_t days_to_keep = 0;
  bool hundredths = false;
  std::string log_file_name;
  // Empty, or what is wrong with the days to keep (days_to_keep is then 0):
  // no third number on line 20, a sign, or more than 32767.
  std::string days_fault;
};

// Line 20 holds three numbers (a first of 3 selects hundredths; the third is
// the days to keep, 0 to 32767); the first word from line 41 on is the log
// file name.
DbridgeParams parse_dbridge_prm(std::string_view text);

// Reads DBRIDGE.PRM from the current directory into settings. Returns an
// error stop when the file is missing, unreadable, has no valid days to
// keep, or is owned or writable by another user.
struct Settings;
std::optional<ErrorStop> read_dbridge_prm(Settings& settings);

}  // namespace logweed
