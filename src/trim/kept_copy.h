// The kept part of the log on its way into the new log: from the cut on,
// every line goes into the new log as the log holds it, unless a mask drops
// it. The search hands over the cut's piece of lines, the copy the rest of
// the log, the replacement what a mailer appends meanwhile; all three go
// through here, so the new log and its counts are kept in one place.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "trim/masks.h"
#include "trim/work_file.h"

// What the copy kept and dropped.
struct KeptCounts {
  std::int64_t lines_kept = 0;
  std::int64_t lines_masked = 0;
  std::int64_t bytes_masked = 0;  // each masked line's text and one byte for its line end
};

class KeptCopy {
 public:
  // masks: what masks drop (none: masking off). line_end: how the program's
  // own lines end, given to a last line that has none.
  KeptCopy(std::optional<MaskMatcher> masks, std::string_view line_end);
  KeptCopy(const KeptCopy&) = delete;
  KeptCopy& operator=(const KeptCopy&) = delete;

  // The new log, TMPn.$$$: made (or only counted, for a dry run) before
  // anything is copied.
  WorkFile& new_log() { return new_log_; }
  bool masking() const { return masks_.has_value(); }
  std::string_view line_end() const { return line_end_; }

  // Lines as InFile::next_lines hands them out: whole lines, or a last
  // line without a line end.
  void copy(std::string_view lines);
  // One line as the log holds it.
  void copy_line(std::string_view raw);

  // Bytes in the new log so far (buffered or not).
  std::uint64_t bytes() const { return new_log_.out().bytes_written(); }
  const KeptCounts& counts() const { return counts_; }

 private:
  void drop_plain_line(std::string_view raw);

  WorkFile new_log_;
  const std::optional<MaskMatcher> masks_;
  const std::string_view line_end_;
  KeptCounts counts_;
};
