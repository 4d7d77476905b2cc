/*
 * Turns the log name parsed from DBRIDGE.PRM into a path on this host, or into a stop whose text
 * tells the user what to change. An empty name is ruled out first, then the drive is mapped, and
 * the name's parts are matched only once a base directory is known. Both failures carry the same
 * error number and differ only in their text.
 */
#include "config/dbridge_log.h"

#include "config/dos_path.h"
#include "core/error_detail.h"
#include "platform/fs.h"
#include "platform/name_case.h"

namespace logweed {

namespace {

std::string drive_name(char letter) { return std::string(1, letter) + ":"; }

// "line 41 of DBRIDGE.PRM in /srv/db"
std::string line_of_prm(const DbridgeParams& params, const std::string& prm_name) {
  return "line " + std::to_string(params.log_name_line) + " of " + file_in_directory(prm_name);
}

ErrorStop no_name(const DbridgeParams& params, const std::string& prm_name) {
  constexpr int kNameLine = 41;
  const std::string prm = file_in_directory(prm_name);
  // With 40 lines the file is too short; with 41 or more the parser skipped blank lines to the end
  // without meeting a word.
  if (params.lines < kNameLine)
    return ErrorStop{ErrorNumber::LogMissing, prm + " ends before line 41, which names the log: it has " +
                                                  std::to_string(params.lines) +
                                                  (params.lines == 1 ? " line" : " lines")};
  return ErrorStop{ErrorNumber::LogMissing, prm + " names no log: its line 41 and the lines after it are blank"};
}

ErrorStop unmapped(const DbridgeParams& params, const std::string& prm_name, const std::string& here) {
  const std::string& name = params.log_file_name;
  const char letter = drive_letter_of(name);
  std::string text = line_of_prm(params, prm_name) + " names the log as " + name + ", a DOS path on ";
  // A letter of 0 means the name gives no drive, so the advice shows X: as a placeholder and names
  // the current directory instead.
  text += letter != 0 ? "drive " + drive_name(letter) : std::string("the current drive");
  text += ", which neither a DRIVE line nor the current directory maps; add \"DRIVE ";
  if (letter != 0) {
    text += drive_name(letter) + " DIRECTORY\" to LOGWEED.CFG, with the directory the DOS emulator has as drive " +
            drive_name(letter);
  } else {
    text += "X: DIRECTORY\" to LOGWEED.CFG for the drive whose directory holds " + here;
  }
  return ErrorStop{ErrorNumber::LogMissing, text};
}

// The text starts with a semicolon because it continues a detail line.
std::string origin_of(const DbridgeParams& params, const std::string& prm_name, const HostName& host) {
  std::string text = "; named on " + line_of_prm(params, prm_name);
  const std::string& name = params.log_file_name;
  switch (host.drive) {
    case HostName::Drive::NotDos: return text;
    case HostName::Drive::Relative: return text + " as " + name + ", below the current directory";
    case HostName::Drive::DriveLine:
      return text + " as " + name + ", drive " + drive_name(host.letter) + " being " + host.base +
             " by the DRIVE line of LOGWEED.CFG";
    // Leaves the switch for the last return, so the function ends in a return whatever the drive
    // kind.
    case HostName::Drive::CurrentDirectory: break;
  }
  return text + " as " + name + ", drive " + (host.letter != 0 ? drive_name(host.letter) : "(the current one)") +
         " found from the current directory as " + host.base;
}

}  // namespace

platform::Result<DbridgeLog, ErrorStop> find_dbridge_log(const DbridgeParams& params, const std::string& prm_name,
                                                         const std::vector<DosDrive>& drives) {
  // Must come first: the parser sets log_name_line only for a name that is not empty, and the
  // later messages quote it.
  if (params.log_file_name.empty()) return no_name(params, prm_name);
  const std::string here = platform::current_directory();
  const std::optional<HostName> host = host_name_of(params.log_file_name, drives, here);
  if (!host) return unmapped(params, prm_name, here);
  // A log that is not there makes no stop here; the origin goes along to explain the name later.
  return DbridgeLog{platform::path_ignoring_case(host->base, host->parts), origin_of(params, prm_name, *host)};
}

}  // namespace logweed
