// The files a trim run opens, their names and their locks, in one owner.
// Its end removes what must not outlive the run: the two temporary files,
// and the lines this run added to the archive file while the log is still
// untouched. A signal finds the same names through the platform's tracked
// files (platform/signals.h).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_lock.h"
#include "platform/in_file.h"
#include "text/line_form.h"
#include "platform/out_file.h"

struct RunFiles {
  std::uint16_t temp_counter = 0;  // numbers the TMPn.$$$ names for the whole run
  std::string new_log_tmp_name;
  std::string entries_tmp_name;
  platform::InFile log_file;
  platform::OutFile new_log_tmp;
  platform::OutFile entries_tmp;
  platform::OutFile archive_file;
  std::uint64_t archive_base = 0;  // what an earlier run of the day left in the archive file
  // How the program's own lines end: as the log's last line with a line end.
  std::string_view line_end = text::kCrLf;
  // Runs take turns: held from opening these files to the program's end.
  platform::FileLock log_lock;
  platform::FileLock new_log_lock;  // the new log's, taken before it gets the log's name
  platform::FileLock archive_lock;

  RunFiles() = default;
  RunFiles(const RunFiles&) = delete;
  RunFiles& operator=(const RunFiles&) = delete;
  ~RunFiles() { end(); }

  // Closes every file and deletes the temporary ones; after the log's
  // replacement the archive file stays, before it the archive file goes
  // back to how it stood. Safe to call again.
  void end();
};
