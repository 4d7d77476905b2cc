// The record a run keeps beside an archive file while what it adds there
// is not yet safely its own: how long the file was before the run wrote
// to it, and the file the added bytes came from (the log, for the day's
// archive file; the day's file, for a compressed archive). A run ended by
// SIGKILL or a power cut cannot put the archive back itself; the next run
// that finds the record does, exactly: cut back to that length while the
// source is still that same file, so that its lines are archived once.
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
