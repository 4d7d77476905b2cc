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
};

// Line 20 holds three numbers (the first 3 asks for hundredths, the third is
// the days to keep); the first word from line 41 on is the log file name.
DbridgeParams parse_dbridge_prm(std::string_view text);

// Reads DBRIDGE.PRM from the current directory into the settings, or gives
// the stop for a file that is missing or cannot be read.
struct Settings;
std::optional<ErrorStop> read_dbridge_prm(Settings& settings);
