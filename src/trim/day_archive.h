// The day's archive file, DDMMYYY.TYPE in the current directory: the lines
// the trim removes from the log, in log order, for the archiver to pack.
// An earlier run of the day may have left lines in it that no archiver has
// taken yet: they stay, and this run's follow. Another run of the day may
// share it (two logs of one type): runs take turns through a lock, held to
// the program's end. Until the log has been replaced, the file is put back
// as it stood at every end, a stop signal's included: what this run wrote
// is still in the log. Against an end no program can act on (SIGKILL, a
// power cut), a durable record beside it (archive_record.h) tells the next
// run how to put it back.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/file_lock.h"
#include "platform/out_file.h"
#include "archive/undo_record.h"

class LogSource;

class DayArchive {
 public:
  DayArchive() = default;
  DayArchive(const DayArchive&) = delete;
  DayArchive& operator=(const DayArchive&) = delete;
  ~DayArchive();

  // Opens (or creates) the file for appending and takes its lock. Throws
  // error 3 when it cannot be opened, 11 for the lock.
  void open(const std::string& name, const LogSource& log);
  // Counts what would be written and makes no file (a dry run).
  void count_only(const std::string& name);

  const std::string& name() const { return name_; }
  // The log's bytes as they stand, less 0x1A bytes. The first ones are
  // preceded by the durable record; throws error 11 when it cannot be made.
  void write(std::string_view bytes);
  // The file's whole length, what earlier runs left included.
  std::uint64_t bytes() const { return out_.bytes_written(); }
  // What this run has added.
  std::uint64_t bytes_added() const { return out_.bytes_written() - base_; }
  bool failed() const { return out_.failed(); }
  int error() const { return out_.error(); }

  // Makes the file whole on disk and closes it; throws error 11 when that
  // fails. The log must not lose a line before the archive holds it.
  void sync_and_close();
  // The log has been replaced: the file stays as it is now, whatever ends
  // the run.
  void keep();
  // The file holds nothing at all: closed and removed.
  void remove_empty();
  // A stream compressor has its lines on disk: the file is removed, so that
  // a later run of the day starts a new one. Returns 0 or the errno.
  int remove_packed();

 private:
  void put_back();
  // Put back to its length now at any end before the replacement; removed
  // then when created.
  void track(bool created);
  void note_log(const LogSource& log);
  void put_back_by_record();
  void write_record();
  void drop_record();

  std::string name_;
  platform::OutFile out_;
  platform::FileLock lock_;
  std::uint64_t base_ = 0;  // its length before this run
  bool created_ = false;    // this run made it
  bool tracked_ = false;    // put back at an end before the replacement
  bool counting_ = false;   // a dry run: no file
  std::string record_name_;
  UndoRecord record_;
  bool recorded_ = false;   // the record is on disk
};
