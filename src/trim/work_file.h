// A work file of the run, TMPn.$$$ in the current directory (or, for the
// copy made beside a log on another file system, in the log's directory):
// created exclusively with mode 0600, its name handed to the stop signals'
// handler in the same breath, and removed at the end unless it has taken
// another file's name by then.
#pragma once

#include <cstdint>
#include <string>

#include "platform/out_file.h"

// Numbers the TMPn.$$$ names for the whole run, so that a name passed over
// once is not tried again.
struct TempNames {
  std::uint16_t counter = 0;
};

class WorkFile {
 public:
  // slot: where the stop signals' handler keeps this file's name.
  explicit WorkFile(int slot) : slot_(slot) {}
  WorkFile(const WorkFile&) = delete;
  WorkFile& operator=(const WorkFile&) = delete;
  ~WorkFile() { remove(); }

  // Makes the file; a name that cannot be made stops the run with error 2.
  void create(TempNames& names);
  // Counts what would be written and makes no file (a dry run).
  void count_only() { out_.open_counting(); }

  platform::OutFile& out() { return out_; }
  const platform::OutFile& out() const { return out_; }
  const std::string& name() const { return name_; }

  // The file has taken another file's name: there is nothing to remove.
  void renamed();
  // Closes it without writing what is buffered and removes it.
  void remove();

 private:
  const int slot_;
  std::string name_;
  platform::OutFile out_;
};
