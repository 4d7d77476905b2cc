// Reading a log that a mailer may be appending to during the run. Each
// function passes the log's lines from the read position to take, a block
// of complete lines at a time (as InFile::next_lines splits them), until
// take returns false. They differ in how they treat an unterminated final
// line, which a writer may be in the middle of.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/clock.h"
#include "platform/in_file.h"

namespace logweed {

// A block of the log as InFile::next_lines returns it: complete lines, or a
// buffer's worth of a line longer than the read buffer.
struct LinePiece {
  std::string_view bytes;
  std::uint64_t offset = 0;         // log offset of the block
  bool begins_inside_line = false;  // starts with the continuation of an earlier line
  bool ends_inside_line = false;    // its last bytes start a line that continues

  // The rest of the block from at, which must be a line start.
  [[nodiscard]] LinePiece from(std::size_t at) const {
    return {bytes.substr(at), offset + at, false, ends_inside_line};
  }
};

using LinesTaker = std::function<bool(const LinePiece& piece)>;

// An unterminated final line is passed on as is once no process has the
// log open for writing (a read lease is granted), waiting up to 50 ms for
// that; if a writer keeps the log open longer, it will finish the line
// itself, and the line is left unread. Where leases are refused, the line
// gets time to grow while the log keeps changing (up to 50 ms without
// change, 200 ms in all), then is passed on as is. A line longer than the
// read buffer whose last piece ended right at the end of the log is waited
// for in the same way: once the reader says it ended there
// (InFile::piece_ends_inside_line() is false), it has. The waits sleep
// until the log changes, and end by until at the latest. Returns false
// when take stopped the reading.
bool read_lines_to_end(platform::InFile& log, const LinesTaker& take);
bool read_lines_to_end(platform::InFile& log, const LinesTaker& take, const platform::Deadline& until);

// Complete lines only: an unterminated final line is left unread.
void read_whole_lines(platform::InFile& log, const LinesTaker& take);

// Everything, including an unterminated final line: for when no writer can
// be in the middle of a line.
void read_all_lines_now(platform::InFile& log, const LinesTaker& take);

}  // namespace logweed
