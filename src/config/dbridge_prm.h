// DBRIDGE.PRM: D'Bridge's own parameter file, for the days to keep, the log
// file name and whether D'Bridge writes its times with hundredths.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/errors.h"

struct DbridgeParams {
  std::int16_t days_to_keep = 0;
  bool hundredths = false;
  std::string log_file_name;
  // Empty, or what is wrong with the days to keep (then days_to_keep is 0):
  // no third number on line 20, a sign, or more than 32767.
  std::string days_fault;
};

// Line 20 holds three numbers (the first 3 asks for hundredths, the third is
// the days to keep, a whole number from 0 to 32767); the first word from
// line 41 on is the log file name.
DbridgeParams parse_dbridge_prm(std::string_view text);

// Reads DBRIDGE.PRM from the current directory into the settings, or gives
// the stop for a file that is missing, cannot be read, holds no days to
// keep that can be used, or is another user's or writable by others.
struct Settings;
std::optional<ErrorStop> read_dbridge_prm(Settings& settings);
