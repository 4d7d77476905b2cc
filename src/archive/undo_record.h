// The undo record (a one-entry journal) a run keeps next to an archive
// file while the bytes it appended are not yet safely the archive's: the
// file's length before the run, and the identity of the file those bytes
// came from (the log, for the day's archive file; the day's file, for a
// compressed archive). A run killed by SIGKILL or a power failure cannot
// roll the archive back itself; the next run that finds the record does:
// it truncates the archive to that length while the source is still the
// same file (its lines are still there), and leaves it alone otherwise.
// The source is named by its device, inode and birth time: a file made
// later under the inode of the removed source (a new day's file, as ext4
// hands out the inode just freed) is another file. Where the file system
// keeps no birth time, device and inode are all the record holds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/directory.h"
#include "platform/found_file.h"
#include "platform/result.h"

namespace logweed {

struct UndoRecord {
  std::uint64_t archive_length = 0;
  std::uint64_t source_device = 0;
  std::uint64_t source_inode = 0;
  std::int64_t source_birth_ns = 0;  // 0: the file system keeps none
  std::string source_path;           // the log: absolute, links resolved; the day's file: as opened
};

// The record's name beside an archive file: "2212126.BK.undo".
std::string undo_record_name(const std::string& archive_name);

std::string undo_record_text(const UndoRecord& record);
// Nothing for a text that is no whole record.
std::optional<UndoRecord> parse_undo_record(std::string_view text);

// The record file beside one archive, for one run: the record an ended run
// left, acted on first, and this run's own, written before its first byte
// goes into the archive and removed once those bytes are kept or rolled
// back.
class UndoRecordFile {
 public:
  UndoRecordFile() = default;
  // The record beside archive_name in dir; one found there must pass the
  // rules of a found file.
  UndoRecordFile(const platform::Directory& dir, const std::string& archive_name, platform::FoundFileRules rules)
      : dir_(&dir), name_(undo_record_name(archive_name)), rules_(std::move(rules)) {}

  [[nodiscard]] const std::string& name() const { return name_; }

  // What a record left by an ended run says to cut the archive back to:
  // its archive length, when the archive has grown past it and the source
  // it names (reached through links when follow_links) is still the file
  // it recorded (a name without a directory is looked up in the record's
  // directory). Nothing when there is no record, or it does not apply.
  // Fails when a record is there but cannot be used (a refusal: it fails
  // the rules, and says whose it is; or it cannot be read).
  [[nodiscard]] platform::Result<std::optional<std::uint64_t>> cut_back_length(std::uint64_t archive_length,
                                                                               bool follow_links) const;
  // Removes the record an ended run left, once the archive is as it says.
  // One that stays is found by this run's own write, which it refuses.
  void remove_left() const;

  // Writes this run's record durably.
  [[nodiscard]] platform::Status write(const UndoRecord& record);
  [[nodiscard]] bool written() const { return written_; }
  // Removes this run's record, if it wrote one.
  void drop();

 private:
  const platform::Directory* dir_ = nullptr;
  std::string name_;
  platform::FoundFileRules rules_;
  bool written_ = false;
};

}  // namespace logweed
