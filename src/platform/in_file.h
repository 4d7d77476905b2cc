// A buffered reader of a text file, line by line. A line ends at an LF. DOS
// ended a text file at its first 0x1A; here a 0x1A ends the file only when
// nothing but 0x1A bytes follows it, which comes to the same as dropping
// them all, so a line appended behind an old end byte is not lost.
//
// Lines are handed out raw (as they stand on disk, up to and including the
// LF), so that a caller can copy a plain line on without examining its
// bytes.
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

  // The next line as it stands on disk, up to and including its LF (a last
  // line may have none). The view stays valid until the next call. False at
  // the end of the file or on a read error (see failed()).
  bool next_line(std::string_view& raw);
  // Every whole line buffered from the read position on, as one piece that
  // ends with an LF; at the end of the file, the last line that has none.
  // Lets a caller go through a run of lines without a call per line.
  // line_start() is where the piece begins; the view stays valid until the
  // next read. False as next_line().
  bool next_lines(std::string_view& block);
  // File offset where the line last returned begins.
  std::uint64_t line_start() const { return line_start_; }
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

  int fd_ = -1;
  std::unique_ptr<char[]> buf_;
  std::size_t cap_ = 0;
  std::size_t begin_ = 0;  // next unread byte
  std::size_t end_ = 0;    // end of valid data
  std::uint64_t buf_offset_ = 0;  // file offset of buf_[0]
  std::uint64_t line_start_ = 0;
  bool eof_ = false;
  bool hold_last_piece_ = false;
  int error_ = 0;
};

}  // namespace platform
