// The request: what the command line, DBRIDGE.PRM and LOGWEED.CFG ask for,
// read at start-up and immutable afterwards. Decisions made during the run
// (masking turned on when a mask file is found, the archive dropped when it
// stays empty, the save date the cut actually used) belong to the trim.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "calendar/cal_date.h"
#include "core/log_type.h"

namespace logweed {

// Masking mode as reported on screen and in entries. LOGWEED.CFG can only
// request Off (use a mask file if one exists) or Disabled.
enum class MaskingMode : int { Off = 0, On = 1, Disabled = 2 };

// A DRIVE line of LOGWEED.CFG: the Linux directory that a DOS emulator
// maps a drive to, for the DOS paths DBRIDGE.PRM names.
struct DosDrive {
  char letter = 0;  // 'A' to 'Z'
  std::string directory;
};

struct Settings {
  LogType log_type = LogType::DB;
  std::int16_t days_to_keep = 0;
  bool archiving = false;
  MaskingMode masking = MaskingMode::Off;
  // As the user named it, or the file a name from DBRIDGE.PRM was found
  // as; opened, replaced, archived.
  std::string log_file_name;
  std::string log_display_name;  // upper-cased when given on the command line
  // For a log that DBRIDGE.PRM names: where the name came from and how it
  // was mapped, for the detail line of a log that is not there.
  std::string log_name_origin;
  std::string archive_name;  // empty unless archiving
  // DBRIDGE.PRM's setting, when it named the log; a log named on the
  // command line leaves it to the log's own time stamps.
  std::optional<bool> dbridge_hundredths;
  bool dry_run = false;

  CalDate today{};
  CalDate save_date{};

  // LOGWEED.CFG.
  std::string archiver_value;    // the ARCHIVER line's value
  std::string archiver_path;     // absolute path found by the PATH search
  std::string archiver_options;  // everything after the first blank, unsplit
  std::uint64_t archiver_memory = 250000;
  bool exploding = true;
  bool live_counter = true;
  std::vector<DosDrive> dos_drives;  // one per drive, the first line of each
};

}  // namespace logweed
