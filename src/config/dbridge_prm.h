// DBRIDGE.PRM: D'Bridge's own parameter file, for the days to keep, the log
// file name and whether D'Bridge writes its times with hundredths.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct DbridgeParams {
  std::int16_t days_to_keep = 0;
  bool hundredths = false;
  std::string log_file_name;
};

// Line 20 holds three numbers (the first 3 asks for hundredths, the third is
// the days to keep); the first word from line 41 on is the log file name.
DbridgeParams parse_dbridge_prm(std::string_view text);

// Reads DBRIDGE.PRM from the current directory into the run, or ends the
// program through fatal_stop.
struct RunState;
void read_dbridge_prm(RunState& run);
