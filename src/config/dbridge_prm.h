// DBRIDGE.PRM, D'Bridge's parameter file: read for the days to keep, the
// log file name and whether D'Bridge writes times with hundredths.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "core/errors.h"
#include "platform/looked_at_file.h"
#include "platform/result.h"

namespace logweed {

struct DbridgeParams {
  std::int16_t days_to_keep = 0;
  bool hundredths = false;
  std::string log_file_name;
  // The line the log file name was read from (41, or a later one when
  // line 41 is blank), 0 when there is none; and how many lines the file
  // has, for the detail line of one too short to name a log.
  int log_name_line = 0;
  int lines = 0;
  // Empty, or what is wrong with the days to keep (days_to_keep is then 0):
  // no third number on line 20, a sign, or more than 32767.
  std::string days_fault;
};

// Line 20 holds three numbers (a first of 3 selects hundredths; the third is
// the days to keep, 0 to 32767); the first word from line 41 on is the log
// file name.
DbridgeParams parse_dbridge_prm(std::string_view text);

// DBRIDGE.PRM is looked at before it is read: opened without following a
// link and without blocking, it must be a regular file of one link and at
// most 64 KiB (a real one holds a few KiB). A run as root learns from it
// whose it is: one of root's it reads as root, another user's only once it
// works as that user (main/working_user.h).
inline constexpr std::uint64_t kMostDbridgePrmBytes = std::uint64_t{64} * 1024;

// DBRIDGE.PRM in the current directory, under that name or, when there is
// none, one that differs from it only in case (as DOS found it).
struct DbridgePrmFile {
  std::string name;  // as it is in the current directory
  platform::LookedAtFile looked;
};

// DBRIDGE.PRM looked at; or the stop it gives: error 7 when it is missing
// or no regular file, 12 for a symbolic link or a file of more than one
// link, 10 when it is larger than 64 KiB.
platform::Result<DbridgePrmFile, ErrorStop> look_at_dbridge_prm();

// The text of the DBRIDGE.PRM looked at, read as the running user through
// a descriptor that is checked to be that file; or the stop: error 12 for
// a file owned by another user than the running one and root, or writable
// by others, or one that took its name meanwhile; error 10 when it cannot
// be read.
platform::Result<std::string, ErrorStop> read_dbridge_prm_text(const DbridgePrmFile& prm);

// Takes the days to keep, the hundredths and the log from the text of the
// DBRIDGE.PRM named prm_name into settings, the log found with settings'
// DRIVE lines (dbridge_log.h); the stop (error 10) for days that are no
// days, or error 0 for a log it names by no name or an unmapped DOS path.
struct Settings;
std::optional<ErrorStop> apply_dbridge_prm(Settings& settings, std::string_view text, const std::string& prm_name);

// All three, as the running user.
std::optional<ErrorStop> read_dbridge_prm(Settings& settings);

}  // namespace logweed
