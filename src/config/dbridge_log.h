// The log that DBRIDGE.PRM names, found on this host: a DOS path mapped to
// the host's (dos_path.h), and each part of the name matched without
// regard to case where no entry has it exactly, as DOS found its files.
#pragma once

#include <string>
#include <vector>

#include "config/dbridge_prm.h"
#include "core/errors.h"
#include "core/settings.h"
#include "platform/result.h"

namespace logweed {

struct DbridgeLog {
  std::string path;  // the file to open: relative to the current directory, or absolute
  // Where the name came from and how it was mapped, for the detail line of
  // a log that is not there: "; named on line 41 of DBRIDGE.PRM in /srv/db
  // as C:\DB\DBRIDGE.LOG, drive C: ...".
  std::string origin;
};

// The log of params, read from the DBRIDGE.PRM named prm_name in the
// current directory, with LOGWEED.CFG's DRIVE lines. Error 0 when the file
// names no log (it ends before line 41, or has no word from there on), or
// names it by a DOS path whose drive is found neither by a DRIVE line nor
// from the current directory; the detail line names DBRIDGE.PRM, the
// line, and the DRIVE line that would map it.
platform::Result<DbridgeLog, ErrorStop> find_dbridge_log(const DbridgeParams& params, const std::string& prm_name,
                                                         const std::vector<DosDrive>& drives);

}  // namespace logweed
