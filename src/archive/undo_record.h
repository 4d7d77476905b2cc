// The undo record (a one-entry journal) a run keeps next to an archive
// file while the bytes it appended are not yet safely the archive's: the
// file's length before the run, and the identity of the file those bytes
// came from (the log, for the day's archive file; the day's file, for a
// compressed archive). A run killed by SIGKILL or a power failure cannot
// roll the archive back itself; the next run that finds the record does:
// it truncates the archive to that length while the source is still the
// same file (its lines are still there), and leaves it alone otherwise.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct UndoRecord {
  std::uint64_t archive_length = 0;
  std::uint64_t source_device = 0;
  std::uint64_t source_inode = 0;
  std::string source_path;  // the log: absolute, links resolved; the day's file: as opened
};

// The record's name beside an archive file: "2212126.BK.undo".
std::string undo_record_name(const std::string& archive_name);

std::string undo_record_text(const UndoRecord& record);
// Nothing for a text that is no whole record.
std::optional<UndoRecord> parse_undo_record(std::string_view text);
