// The day's archive file, DDMMYYY.TYPE in the current directory: the lines
// the trim removes from the log, in log order, for the archiver to pack.
// Lines an earlier run of the day left unarchived are kept, and this run's
// are appended. Other runs of the day may share the file (two logs of one
// type); they serialise on a lock held until the program exits. Until the
// log has been replaced, every exit, including a stop signal, truncates
// the file back to its previous length, since what this run wrote is still
// in the log. Against exits no code can handle (SIGKILL, power failure), a
// durable undo record next to it (archive/undo_record.h) lets the next run roll
// it back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "archive/undo_record.h"
#include "platform/directory.h"
#include "platform/file_lock.h"
#include "platform/out_file.h"
#include "platform/result.h"

namespace logweed {

class LogSource;

class DayArchive {
 public:
  DayArchive() = default;
  DayArchive(const DayArchive&) = delete;
  DayArchive& operator=(const DayArchive&) = delete;
  ~DayArchive();

  // Opens (or creates) the file in dir, the current directory, for
  // appending and takes its lock. Throws error 3 when it cannot be opened or
  // must not be used, 11 when it cannot be locked, 12 when an undo record
  // found beside it must not be used.
  void open(const std::string& name, const LogSource& log, const platform::Directory& dir);
  // Counts what would be written without creating a file (dry run).
  void count_only(const std::string& name);

  const std::string& name() const { return name_; }
  // Appends raw log bytes without their 0x1A bytes. The first write is
  // preceded by writing the undo record durably; throws error 11 if that
  // fails.
  void write(std::string_view bytes);
  // Takes back every line this run wrote, for a search that archived
  // lines it must keep and archives again from the log's start.
  void take_back();
  // The file's total length, including what earlier runs left.
  std::uint64_t bytes() const { return out_.bytes_written(); }
  // Bytes added by this run.
  std::uint64_t bytes_added() const { return out_.bytes_written() - base_; }
  // Done, or the first failure writing the file.
  [[nodiscard]] platform::Status status() const { return out_.status(); }

  // fsyncs and closes the file; throws error 11 on failure. The log must
  // not lose a line before the archive durably holds it.
  void sync_and_close();
  // The log has been replaced: commit, keeping the file as it is however
  // the run ends.
  void keep();
  // The file is empty: closes and removes it.
  void remove_empty();
  // A stream compressor has durably packed its lines: removes the file so a
  // later run of the day starts a new one.
  [[nodiscard]] platform::Status remove_packed();

  // Once closed: the file, open for reading (through the lock's
  // descriptor), for the archiver; never reopened by name.
  [[nodiscard]] const platform::Fd& file() const { return lock_; }

 private:
  void put_back();
  // Arms the undo: truncate to the current length on any exit before the
  // replacement, or remove the file if it counts as created by this run.
  void track(bool created);
  void note_log(const LogSource& log);
  void put_back_by_record();
  void write_record();

  std::string name_;
  const platform::Directory* dir_ = nullptr;
  platform::OutFile out_;
  platform::FileLock lock_;
  std::uint64_t base_ = 0;  // length before this run
  bool created_ = false;    // created by this run
  bool tracked_ = false;    // undo armed until the replacement
  bool counting_ = false;   // dry run: no file
  UndoRecordFile undo_;
  UndoRecord record_;  // this run's, written before its first archived line
};

}  // namespace logweed
