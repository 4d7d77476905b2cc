// Who a run works as. A run as root on a log that another user owns works
// as that user, for good, as su would make it (without su or PAM), and
// takes that user's identity before it reads any file the user could have
// made: so nothing the user, or anyone else, puts beside the log can make
// the run read, write, create or start anything that user could not.
//
// The order: the command line is read; the log is looked at (in the
// D'Bridge form, DBRIDGE.PRM first: one of root's is read as root and the
// log it names looked at, another user's makes the run that user, unread);
// then the run takes the owner's identity. A DOS path in root's
// DBRIDGE.PRM is mapped for that look with the DRIVE lines of a
// LOGWEED.CFG of root's alone (another user's is not read as root), or
// else by the drive the current directory shows; the log is mapped again
// once LOGWEED.CFG has been read as the user the run works as, with that
// file's DRIVE lines, and must then still be that user's. Only then are LOGWEED.CFG,
// LOGWEED.MSK and another user's DBRIDGE.PRM read, as that user, and their
// errors shown in the order they always were: whatever stops the look
// leaves the run root, to meet the same fault again in its place. A run as
// root with a wrong command line, or on root's own log, stays root and
// reads only root's files. A run by any other user stays who it is.
#pragma once

#include <optional>
#include <string>

#include "config/dbridge_prm.h"
#include "main/command_line.h"
#include "platform/accounts.h"
#include "trim/log_source.h"

namespace logweed {

struct WorkingUser {
  // The user a run as root changed to; none when it stays who it is.
  std::optional<platform::Account> account;
  // What the log must be when the trim opens it.
  LogExpectation log;
  // In the D'Bridge form: DBRIDGE.PRM looked at as root, and its text when
  // it is root's, read as root; another user's is read as that user and
  // checked to be the same file. Neither when the look stopped (it is met
  // again).
  std::optional<DbridgePrmFile> prm;
  std::optional<std::string> prm_text;
};

// Settles who the run works as and, in a run as root on another user's
// log, becomes that user. Throws error 1 when the change of user fails or
// leaves anything of root's (the process may be half changed: nothing more
// may be read).
WorkingUser take_working_user(const CommandLine& line);

// Reads DBRIDGE.PRM into settings as the working user says: the text root
// read, or the file looked at, read now (as its owner) and checked to be
// the same one, or looked at and read now.
std::optional<ErrorStop> read_dbridge_prm_as(Settings& settings, const WorkingUser& user);

}  // namespace logweed
