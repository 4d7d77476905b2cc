// Copying the kept part of the log into the new log: from the cut on, every
// line is copied unchanged unless a mask drops it. The search passes in the
// block containing the cut, the copy step the rest of the log, and the
// replacement step whatever a mailer appends meanwhile; all three go
// through this object, which owns the new log and its counts.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/in_file.h"
#include "text/masks.h"
#include "trim/log_reading.h"
#include "trim/work_file.h"

namespace logweed {

// Lines kept and dropped by the copy.
struct KeptCounts {
  std::int64_t lines_kept = 0;
  std::int64_t lines_masked = 0;
  std::int64_t bytes_masked = 0;  // the masked lines' bytes as the log held them, line ends included
};

class KeptCopy {
 public:
  // masks: the matcher (nullopt: masking off). line_end: the line end of the
  // program's own lines, also appended to a final line that lacks one. log:
  // the source log, read ahead to decide whether a line longer than the
  // read buffer contains a mask before its first piece is written.
  KeptCopy(std::optional<text::MaskMatcher> masks, std::string_view line_end, const platform::InFile& log);
  KeptCopy(const KeptCopy&) = delete;
  KeptCopy& operator=(const KeptCopy&) = delete;

  // The new log, TMPn.$$$: created (or only counted, for a dry run) before
  // anything is copied.
  WorkFile& new_log() { return new_log_; }
  bool masking() const { return masks_.has_value(); }
  std::string_view line_end() const { return line_end_; }

  // Copies a piece as the log reader returns it: complete lines, a final
  // line without a line end, or part of a line longer than the read buffer.
  void copy(const LinePiece& piece);
  // Complete lines, possibly ending with one that has no line end.
  void copy(std::string_view lines) { copy(LinePiece{lines, 0, false, false}); }
  // One raw line.
  void copy_line(std::string_view raw);
  // A line longer than the read buffer whose last piece ended right at the
  // end of the log is still open: the reader hands out no piece after it.
  // at_log_end ends it once the reader says the log's end ended it (as it
  // ends a shorter last line: what is appended later begins a line);
  // end_line ends it in any case, before the program's own lines.
  void at_log_end() {
    if (!log_.piece_ends_inside_line()) end_line();
  }
  void end_line();
  // Empties the new log and its counts, for a copy that begins anew at
  // another cut.
  void start_over();

  // Bytes written to the new log so far (buffered or not).
  std::uint64_t bytes() const { return new_log_.out().bytes_written(); }
  const KeptCounts& counts() const { return counts_; }

 private:
  void drop_plain_line(std::string_view raw);
  void copy_lines(std::string_view lines);
  void begin_long_line(std::string_view first, std::uint64_t offset);
  void go_on_with_long_line(std::string_view piece, bool ends);
  bool long_line_masked(std::uint64_t offset) const;

  // State of a line longer than the read buffer, copied in pieces.
  struct LongLine {
    bool open = false;
    bool masked = false;
    std::int64_t bytes = 0;  // bytes of a masked line so far, for the count
  };

  WorkFile new_log_;
  const platform::InFile& log_;
  LongLine long_;
  const std::optional<text::MaskMatcher> masks_;
  const std::string_view line_end_;
  KeptCounts counts_;
};

}  // namespace logweed
