// The kept part of the log on its way into the new log: from the cut on,
// every line goes into the new log as the log holds it, unless a mask drops
// it. The search hands over the cut's piece of lines, the copy the rest of
// the log, the replacement what a mailer appends meanwhile; all three go
// through here, so the new log and its counts are kept in one place.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/in_file.h"
#include "trim/log_reading.h"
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
  // own lines end, given to a last line that has none. log: the log the
  // lines come from, read ahead to learn whether a line longer than the
  // read buffer holds a mask before its first piece is written.
  KeptCopy(std::optional<MaskMatcher> masks, std::string_view line_end, const platform::InFile& log);
  KeptCopy(const KeptCopy&) = delete;
  KeptCopy& operator=(const KeptCopy&) = delete;

  // The new log, TMPn.$$$: made (or only counted, for a dry run) before
  // anything is copied.
  WorkFile& new_log() { return new_log_; }
  bool masking() const { return masks_.has_value(); }
  std::string_view line_end() const { return line_end_; }

  // Lines as the log's reader hands them out: whole lines, a last line
  // without a line end, or pieces of a line longer than the read buffer.
  void copy(const LinePiece& piece);
  // Whole lines, a last one without a line end included.
  void copy(std::string_view lines) { copy(LinePiece{lines, 0, false, false}); }
  // One line as the log holds it.
  void copy_line(std::string_view raw);

  // Bytes in the new log so far (buffered or not).
  std::uint64_t bytes() const { return new_log_.out().bytes_written(); }
  const KeptCounts& counts() const { return counts_; }

 private:
  void drop_plain_line(std::string_view raw);
  void copy_lines(std::string_view lines);
  void begin_long_line(std::string_view first, std::uint64_t offset);
  void go_on_with_long_line(std::string_view piece, bool ends);
  bool long_line_masked(std::uint64_t offset) const;

  // A line longer than the read buffer, in pieces.
  struct LongLine {
    bool open = false;
    bool masked = false;
    std::int64_t text_bytes = 0;  // of a masked one, for the masked count
  };

  WorkFile new_log_;
  const platform::InFile& log_;
  LongLine long_;
  const std::optional<MaskMatcher> masks_;
  const std::string_view line_end_;
  KeptCounts counts_;
};
