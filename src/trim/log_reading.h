// Reading a log that a mailer may be appending to while the run reads it.
// Each hands the log's lines from its read position on to take, a piece of
// whole lines at a time (as InFile::next_lines cuts them), until take
// returns false; they differ in what they do with a last line that has no
// line end yet, which may be one a writer is in the middle of.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/in_file.h"

// A piece of the log's lines as InFile::next_lines cuts it: whole lines, or
// as much of a line longer than the read buffer as the buffer holds.
struct LinePiece {
  std::string_view bytes;
  std::uint64_t offset = 0;         // where it begins in the log
  bool begins_inside_line = false;  // its first bytes go on with a line begun before
  bool ends_inside_line = false;    // its last bytes begin a line that goes on

  // From at on, at a line start.
  LinePiece from(std::size_t at) const { return {bytes.substr(at), offset + at, false, ends_inside_line}; }
};

using LinesTaker = std::function<bool(const LinePiece& piece)>;

// A last line without a line end is handed over as it stands once no
// program has the log open for writing (a read lease is granted), after a
// moment's wait for a writer in the middle of it; a writer that stays past
// that moment will end the line itself, and it is left unread. Where leases
// are refused, it is given a moment while the log grows (up to 50 ms of
// quiet, 200 ms in all), then handed over as it stands. Returns false when
// take stopped the reading.
bool read_lines_to_end(platform::InFile& log, const LinesTaker& take);

// Whole lines only: a last line without a line end is left unread.
void read_whole_lines(platform::InFile& log, const LinesTaker& take);

// Everything at once, a last line without a line end included: for when no
// writer can be in the middle of one.
void read_all_lines_now(platform::InFile& log, const LinesTaker& take);
