// The undo record (a one-entry journal) a run keeps next to the day's
// archive file while the lines it appended are still in the log: the
// archive file's length before the run, and the log's identity. A run
// killed by SIGKILL or a power failure cannot roll the archive back itself;
// the next run that finds the record does: it truncates the archive to that
// length if the log is still the same file (never replaced, so those lines
// are still in it), and leaves it alone if the log has been replaced.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct ArchiveRecord {
  std::uint64_t archive_length = 0;
  std::uint64_t log_device = 0;
  std::uint64_t log_inode = 0;
  std::string log_path;  // absolute, symbolic links resolved
};

// The record's file name next to an archive file: "2212126.BK.undo".
std::string archive_record_name(const std::string& archive_name);

std::string record_text(const ArchiveRecord& record);
// nullopt unless text is one complete, well-formed record.
std::optional<ArchiveRecord> parse_record(std::string_view text);
