// A buffered reader of a text file, line by line. A line ends at an LF. DOS
// ended a text file at its first 0x1A; here a 0x1A ends the file only when
// nothing but 0x1A bytes follows it, which comes to the same as dropping
// them all, so a line appended behind an old end byte is not lost.
//
// Lines are handed out raw (as they stand on disk, up to and including the
// LF), so that a caller can copy a plain line on without examining its
// bytes. The buffer never grows: a line longer than it is handed out in
// pieces, each as much of the line as the buffer holds, so that memory
// stays the same whatever the lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace platform {

class InFile {
 public:
  InFile() = default;
  InFile(const InFile&) = delete;
  InFile& operator=(const InFile&) = delete;
  ~InFile();

  // Opens for reading; false with errno set on failure.
  bool open(const std::string& path);
  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  void close();

  // Every whole line buffered from the read position on, as one piece that
  // ends with an LF; of a line longer than the buffer, as much as the buffer
  // holds; at the end of the file, the last line that has no LF. Lets a
  // caller go through a run of lines without a call per line. line_start()
  // is where the piece begins; the view stays valid until the next read.
  // False at the end of the file or on a read error (see failed()).
  bool next_lines(std::string_view& block);
  // The piece last handed out begins inside a line: the rest of a line
  // longer than the buffer. Its first line is that line's continuation.
  bool piece_begins_inside_line() const { return begins_inside_; }
  // The piece last handed out ends inside a line that goes on in the file:
  // its last bytes (behind its last LF, if any) begin a longer line.
  bool piece_ends_inside_line() const { return ends_inside_; }
  // File offset where the piece last returned begins.
  std::uint64_t line_start() const { return line_start_; }
  // Reads bytes at a file offset, without moving the read position; how
  // many were read (0 at the end of the file or on an error).
  std::size_t read_at(std::uint64_t offset, char* buf, std::size_t n) const;
  // File offset right behind the line last returned.
  std::uint64_t position() const { return buf_offset_ + begin_; }
  // Moves the read position to a file offset; false on failure.
  bool seek(std::uint64_t offset);
  bool failed() const { return error_ != 0; }
  int error() const { return error_; }
  // Reads on after the end of the file was met, for lines appended since.
  void resume() { eof_ = false; }
  // While held, a last piece without a line end is left unread at the end
  // of the file: a writer may be in the middle of that line.
  void hold_last_piece(bool hold) { hold_last_piece_ = hold; }
  // Bytes left unread at the end of the file (a held last piece).
  bool has_unread() const { return begin_ < end_; }
  // Tells the system that the file's bytes before the read position will not
  // be read again, so that their pages leave the page cache now rather than
  // all at once when a replaced file is finally closed.
  void forget_behind();

 private:
  bool fill();
  bool take_last_piece(std::string_view& raw);
  void hand_out(std::string_view& block, std::size_t stop, bool ends_inside);

  int fd_ = -1;
  std::unique_ptr<char[]> buf_;
  std::size_t cap_ = 0;
  std::size_t begin_ = 0;  // next unread byte
  std::size_t end_ = 0;    // end of valid data
  std::uint64_t buf_offset_ = 0;  // file offset of buf_[0]
  std::uint64_t line_start_ = 0;
  bool eof_ = false;
  bool hold_last_piece_ = false;
  bool begins_inside_ = false;
  bool ends_inside_ = false;
  int error_ = 0;
};

}  // namespace platform
