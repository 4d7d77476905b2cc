// DOS names on this host. D'Bridge and the other DOS programs run here
// under an emulator (dosemu2, DOSBox) that maps each drive to a Linux
// directory, so DBRIDGE.PRM names its log by a DOS path (C:\DB\DBRIDGE.LOG).
// Such a name is mapped to the host's: backslashes are slashes, and the
// drive is the directory a DRIVE line of LOGWEED.CFG names, or else the one
// the current directory shows it to be. All of it is free of I/O: the
// caller gives the DRIVE lines and the current directory's path, and
// matches the parts found here against the disk (platform/name_case.h).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/settings.h"

namespace logweed {

// A name that starts with a drive letter and a colon, or holds a
// backslash: a DOS path.
bool is_dos_path(std::string_view name);

// The drive letter of a DOS path, in upper case; 0 when it names none.
char drive_letter_of(std::string_view name);

// An ARCHIVER program that only DOS can run: a DOS path, or a name ending
// in .EXE, .COM or .BAT in any case.
bool is_dos_program(std::string_view program);

// A DRIVE line's value, "C: /home/fido/dos/c": the letter (a colon after
// it or not) and the directory, blanks around it dropped. Nothing for a
// value without both.
std::optional<DosDrive> parse_drive_value(std::string_view value);

// A name as the host finds it: the directory to start from and the parts
// below it, each to be matched on disk without regard to case.
struct HostName {
  std::string base;  // "." for the current directory, "/", or a drive's directory
  std::vector<std::string> parts;
  // How a DOS path's drive was found, for the detail lines.
  enum class Drive { NotDos, Relative, DriveLine, CurrentDirectory };
  Drive drive = Drive::NotDos;
  char letter = 0;  // the drive's letter, 0 for the current drive
};

// Where a name from DBRIDGE.PRM is looked for, with the DRIVE lines and
// the absolute path of the current directory. A name that is no DOS path
// is a host path, relative or absolute. A DOS path has its backslashes as
// slashes, "." and ".." taken as DOS takes them (never above the drive's
// root), and:
// - a drive letter and a backslash (C:\DB\DBRIDGE.LOG): the drive is its
//   DRIVE line's directory; without one, the current directory is taken
//   for the DOS directory that holds DBRIDGE.PRM: when the path's
//   directories begin with the directories that the current directory's
//   path ends with (at least one, compared without regard to case, the
//   most that fit), the drive is the directory above those;
// - a backslash first (\DB\DBRIDGE.LOG), on the current drive: the DRIVE
//   line whose directory holds the current directory, or else as above;
// - neither (DB\DBRIDGE.LOG, C:DBRIDGE.LOG): below the current directory.
// Nothing when the drive is found neither way.
std::optional<HostName> host_name_of(std::string_view name, const std::vector<DosDrive>& drives,
                                     std::string_view current_directory);

}  // namespace logweed
