#include "trim/run_files.h"

#include "platform/fs.h"
#include "platform/signals.h"

void RunFiles::end() {
  log_file.close();
  // Buffered lines and all. Once the log is replaced the archive file is
  // closed and forgotten, and stays as written.
  archive_file.abandon();
  platform::undo_now();
  new_log_tmp.abandon();
  entries_tmp.abandon();
  for (std::string* name : {&new_log_tmp_name, &entries_tmp_name}) {
    if (!name->empty()) platform::remove_file(*name);
    name->clear();
  }
  for (int slot = 0; slot < platform::kTrackedFiles; ++slot) platform::track_work_file(slot, "");
}
