// A buffered line reader for text files; a line ends at LF. DOS stopped
// reading a text file at its first 0x1A (Ctrl-Z). Here 0x1A is no end
// marker: a trailing piece of only CR and 0x1A bytes is not a line, and
// OutFile drops 0x1A bytes when copying, so a line appended after an old
// end marker is not lost.
//
// Lines are returned raw (exactly as on disk, including the LF) so a caller
// can copy a line without inspecting it. The buffer has a fixed size: a
// line longer than the buffer is returned in buffer-sized pieces, so
// memory use does not depend on line length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/cache_dropper.h"
#include "platform/fd.h"
#include "platform/result.h"

namespace logweed::platform {

class InFile {
 public:
  InFile() = default;
  InFile(const InFile&) = delete;
  InFile& operator=(const InFile&) = delete;
  ~InFile();

  // Opens for reading.
  [[nodiscard]] Status open(const std::string& path);
  // Takes over a file opened for reading elsewhere, read from its start.
  void adopt(Fd file);
  [[nodiscard]] bool is_open() const { return fd_.valid(); }
  // The file, to pass to this layer's calls on it (its length, identity,
  // lock, lease, or as a child's standard input).
  operator const Fd&() const noexcept { return fd_; }  // NOLINT(google-explicit-constructor)
  void close();

  // Returns all complete lines buffered from the read position as one
  // block ending in LF, so callers handle many lines per call. For a line
  // longer than the buffer, returns a full buffer of it; at end of file,
  // the final line without LF. line_start() is the block's file offset; the
  // view is valid until the next read. False at end of file or on a read
  // error (see status()).
  bool next_lines(std::string_view& block);
  // The last block starts mid-line: it continues a line longer than the
  // buffer.
  [[nodiscard]] bool piece_begins_inside_line() const { return begins_inside_; }
  // The last block ends mid-line: its bytes after the last LF (if any) start
  // a line that continues in the file.
  [[nodiscard]] bool piece_ends_inside_line() const { return ends_inside_; }
  // File offset of the last block returned.
  [[nodiscard]] std::uint64_t line_start() const { return line_start_; }
  // pread at a file offset, leaving the read position alone; returns the
  // bytes read (0 at end of file or on error).
  std::size_t read_at(std::uint64_t offset, char* buf, std::size_t n) const;
  // File offset just past the last block returned.
  [[nodiscard]] std::uint64_t position() const { return buf_offset_ + begin_; }
  // Moves the read position to a file offset.
  [[nodiscard]] Status seek(std::uint64_t offset);
  // Done, or the read error that ended reading.
  [[nodiscard]] Status status() const;
  // Clears end of file so reading continues with lines appended since.
  void resume() { eof_ = false; }
  // While set, an unterminated final line is not returned: a writer may be
  // in the middle of it.
  void hold_last_piece(bool hold) { hold_last_piece_ = hold; }
  // Buffered bytes not yet returned (a held final line).
  [[nodiscard]] bool has_unread() const { return begin_ < end_; }
  // POSIX_FADV_DONTNEED for the bytes before the read position, so their
  // pages leave the page cache gradually rather than all at once when a
  // replaced file is finally closed. The kernel's freeing of them runs on a
  // worker thread (platform/cache_dropper.h) while the reading goes on.
  void forget_behind();

 private:
  bool fill();
  bool take_last_piece(std::string_view& raw);
  void hand_out(std::string_view& block, std::size_t stop, bool ends_inside);

  Fd fd_;
  std::unique_ptr<char[]> buf_;
  std::size_t cap_ = 0;
  std::size_t begin_ = 0;         // next unread byte
  std::size_t end_ = 0;           // end of valid data
  std::uint64_t buf_offset_ = 0;  // file offset of buf_[0]
  std::uint64_t line_start_ = 0;
  std::uint64_t forgotten_ = 0;  // the cached pages before this offset are dropped
  bool eof_ = false;
  bool hold_last_piece_ = false;
  bool begins_inside_ = false;
  bool ends_inside_ = false;
  std::optional<SystemError> error_;
  CacheDropper dropper_;  // last: its worker ends before the file is closed
};

}  // namespace logweed::platform
