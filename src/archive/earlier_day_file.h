// An earlier day's file that a stream compressor is to pack before the
// day's own: found and locked as the day's own file is, so a run of its
// day that still works on it is waited for, and removed, once packed, only
// while its name is still the file that was packed.
#pragma once

#include <string>

#include "platform/directory.h"
#include "platform/fd.h"
#include "platform/file_lock.h"
#include "platform/found_file.h"
#include "platform/result.h"

namespace logweed {

class EarlierDayFile {
 public:
  EarlierDayFile(const platform::Directory& dir, std::string name) : dir_(dir), name_(std::move(name)) {}

  // Opens and locks it. Empty, or what went wrong ("another run has held
  // its lock for 10 minutes"). When it is gone meanwhile, or is no longer a
  // file the run may use (left alone), or holds nothing (removed), it is
  // not there() to pack.
  std::string open(const platform::FoundFileRules& rules);
  [[nodiscard]] bool there() const { return lock_.held(); }
  [[nodiscard]] const std::string& name() const { return name_; }
  // The file, open for reading, for the compressor's standard input.
  [[nodiscard]] const platform::Fd& file() const { return lock_; }
  // Its lines are packed for good: removed, the directory synced.
  [[nodiscard]] platform::Status remove() const;

 private:
  const platform::Directory& dir_;
  std::string name_;
  platform::FileLock lock_;
};

}  // namespace logweed
