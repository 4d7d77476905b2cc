// What a run is asked to do: the command line, DBRIDGE.PRM and LOGWEED.CFG,
// read at start-up and not changed afterwards. What the trim decides as it
// goes (masking on once a mask file is found, the archive dropped when it
// stayed empty, the save date the cut was found under) is the trim's own.
#pragma once

#include <cstdint>
#include <string>

#include "calendar/cal_date.h"
#include "core/log_type.h"

// Masking mode as the entries and the screen report it; LOGWEED.CFG asks
// for Off (look for a mask file) or Disabled.
enum class MaskingMode : int { Off = 0, On = 1, Disabled = 2 };

struct Settings {
  LogType log_type = LogType::DB;
  std::int16_t days_to_keep = 0;
  bool archiving = false;
  MaskingMode masking = MaskingMode::Off;
  std::string log_file_name;     // the file as the user named it: opened, replaced, archived
  std::string log_display_name;  // upper-cased when it came from the command line
  std::string archive_name;      // empty unless archiving
  bool dbridge_hundredths = false;
  bool dry_run = false;

  CalDate today{};
  CalDate save_date{};

  // LOGWEED.CFG.
  std::string archiver_value;    // the ARCHIVER line's value
  std::string archiver_path;     // absolute path the search found
  std::string archiver_options;  // what follows the first blank, whole
  std::uint64_t archiver_memory = 250000;
  bool exploding = true;
  bool live_counter = true;
};
