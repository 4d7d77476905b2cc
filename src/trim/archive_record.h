// The record a run keeps beside the day's archive file while its lines may
// still be the log's: how long the archive file was before the run wrote
// to it, and which file the log was. A run ended by SIGKILL or a power cut
// cannot put the archive file back itself; the next run that finds the
// record does, exactly: cut back to that length while the log is still
// that same file (it was never replaced, so those lines are still in it),
// left as it is when the log has been replaced.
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

// The record's name beside an archive file: "2212126.BK.undo".
std::string archive_record_name(const std::string& archive_name);

std::string record_text(const ArchiveRecord& record);
// Nothing for a text that is no whole record.
std::optional<ArchiveRecord> parse_record(std::string_view text);
