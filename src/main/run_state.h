// The one run-wide record: created at start-up, living until the program ends.
// Each subsystem sets the fields it owns and reads the others.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "calendar/cal_date.h"
#include "platform/file_lock.h"
#include "platform/in_file.h"
#include "platform/line_form.h"
#include "platform/out_file.h"
#include "screen/toolkit.h"

enum class LogType : int { DB = 1, FD, RA, TS, FM, TI, EZ, BK };

// Masking mode as the entries and the screen report it.
enum class MaskingMode : int { Off = 0, On = 1, Disabled = 2 };

inline constexpr const char* kProgramName = "LOGWEED";
inline constexpr const char* kVersion = "1.3";

struct RunState {
  // Command line and D'Bridge parameters.
  LogType log_type = LogType::DB;
  std::int16_t days_to_keep = 0;
  bool archiving = false;
  MaskingMode masking = MaskingMode::Off;
  std::string log_file_name;     // the file as the user named it: opened, replaced, archived
  std::string log_display_name;  // upper-cased when it came from the command line
  std::string archive_name;  // empty unless archiving
  bool dbridge_hundredths = false;
  bool dry_run = false;

  // Dates.
  CalDate today{};
  CalDate save_date{};

  // LOGWEED.CFG.
  std::string archiver_value;    // the ARCHIVER line's value
  std::string archiver_path;     // absolute path the search found
  std::string archiver_options;  // what follows the first blank, whole
  std::uint64_t archiver_memory = 250000;
  bool exploding = true;
  bool live_counter = true;

  // Work files, owned by the work-file code.
  std::uint16_t temp_counter = 0;  // numbers the TMPn.$$$ names for the whole run
  std::string new_log_tmp_name;
  std::string entries_tmp_name;
  platform::InFile log_file;
  platform::OutFile new_log_tmp;
  platform::OutFile entries_tmp;
  platform::OutFile archive_file;
  std::uint64_t archive_base = 0;  // what an earlier run of the day left in the archive file
  // How the program's own lines end: as the log's last line with a line end.
  std::string_view line_end = platform::kCrLf;
  // Runs take turns: held from opening these files to the program's end.
  platform::FileLock log_lock;
  platform::FileLock new_log_lock;  // the new log's, taken before it gets the log's name
  platform::FileLock archive_lock;
  std::uint64_t log_identity_dev = 0;  // the log as opened, to replace it at its target
  std::uint64_t log_identity_ino = 0;

  // Byte counts; 64-bit so a log over 2 GiB is measured correctly.
  std::int64_t starting_size = 0;
  std::int64_t trimmed_size = 0;
  std::int64_t bytes_saved = 0;
  std::int64_t bytes_masked = 0;
  std::int64_t lines_kept = 0;
  std::int64_t lines_masked = 0;

  // The screen toolkit and its facts.
  Toolkit screen;
};
