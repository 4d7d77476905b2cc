// A work file of the run, TMPn.$$$ in the current directory (or, for the
// copy made next to a log on another file system, in the log's directory):
// created with O_EXCL and mode 0600, registered with the stop handler
// atomically with its creation, and removed at the end unless it has been
// renamed over another file.
#pragma once

#include <cstdint>
#include <string>

#include "platform/directory.h"
#include "platform/out_file.h"

namespace logweed {

// Where the run's work files go (the current directory, opened once), and
// the TMPn.$$$ counter shared by the whole run, so a name skipped once is
// not tried again.
struct TempNames {
  const platform::Directory& here;
  std::uint16_t counter = 0;
};

class WorkFile {
 public:
  // slot: the track_work_file slot for this file's name.
  explicit WorkFile(int slot) : slot_(slot) {}
  WorkFile(const WorkFile&) = delete;
  WorkFile& operator=(const WorkFile&) = delete;
  ~WorkFile() { remove(); }

  // Creates the file; failure stops the run with error 2.
  void create(TempNames& names);
  // Counts what would be written without creating a file (dry run).
  void count_only() { out_.open_counting(); }

  platform::OutFile& out() { return out_; }
  const platform::OutFile& out() const { return out_; }
  const std::string& name() const { return name_; }

  // The file has been renamed over another file: nothing to remove.
  void renamed();
  // Closes without flushing the buffer and unlinks the file.
  void remove();

 private:
  const int slot_;
  std::string name_;
  platform::OutFile out_;
  const platform::Directory* directory_ = nullptr;  // where the file was made
};

}  // namespace logweed
