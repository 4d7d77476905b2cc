// The file a stream compressor appends a member to (OLDLOG.BK.gz), for one
// run. It is opened for appending and locked, so two runs (two logs of one
// type trimmed either side of midnight) serialise on it, and it is
// truncated back to its previous length unless the run commits what the
// compressor added. A stop signal while the compressor runs truncates it
// too, so a half-written member is never left behind; after a SIGKILL or a
// power cut, the undo record kept beside it lets the next run do it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "archive/undo_record.h"
#include "platform/directory.h"
#include "platform/file_lock.h"
#include "platform/found_file.h"
#include "platform/out_file.h"
#include "platform/result.h"

namespace logweed {

// Done, or what failed as the archiver's error line tells it, after
// "LogWeed Shell Error: " ("cannot open OLDLOG.BK.gz: it is a symbolic link").
using PackStatus = platform::Result<void, std::string>;

class CompressedArchive {
 public:
  CompressedArchive() = default;
  CompressedArchive(const CompressedArchive&) = delete;
  CompressedArchive& operator=(const CompressedArchive&) = delete;
  ~CompressedArchive();

  // Opens name in dir for appending, creating it with like's permission
  // bits, owner and group if missing; one found there must pass rules (and
  // is narrowed to them). Takes its lock. An undo record that an ended run
  // left is acted on, and a new one written for the member packed from
  // source (the day's file, open as source_file).
  [[nodiscard]] PackStatus open(const platform::Directory& dir, const std::string& name,
                                const platform::NewFileLike& like, const platform::FoundFileRules& rules,
                                const std::string& source, const platform::Fd& source_file);

  const std::string& name() const { return name_; }
  // The open file, for the compressor's standard output.
  const platform::OutFile& file() const { return out_; }

  // After the compressor succeeded: syncs and closes the new member, runs
  // remove_source (deletes the compressed file) and commits the member. On
  // failure the destructor truncates the file back. Removal and commit are
  // atomic with respect to stop signals: neither happens without the other.
  [[nodiscard]] PackStatus keep_member(const std::string& compressor, const std::string& source,
                                       const std::function<platform::Status()>& remove_source);

 private:
  PackStatus put_back_by_record();
  PackStatus write_record(const std::string& source, const platform::Fd& source_file);

  const platform::Directory* dir_ = nullptr;
  std::string name_;
  UndoRecordFile undo_;
  platform::OutFile out_;
  platform::FileLock lock_;  // also what a stop truncates the file through
  std::uint64_t base_ = 0;   // length before the run
  bool created_ = false;     // created by this run
  bool tracked_ = false;     // undo armed: truncated at the end unless committed
};

}  // namespace logweed
