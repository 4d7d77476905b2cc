// Buffered files for the logs, which keep their own line ends.
//
// Reading: a line ends at an LF. Its text, in which dates and masks are
// looked for, is its bytes less every CR and every 0x1A byte. DOS ended a
// text file at its first 0x1A; here a 0x1A ends the file only when nothing
// but 0x1A bytes follows it, which comes to the same as dropping them all, so
// a line appended behind an old end byte is not lost.
// Writing: a log's line goes out as it stands, its line end (CR LF, a bare
// LF, or none) with it, less its 0x1A bytes; the program's own lines end as
// the log's lines do.
//
// Lines are handed out raw (as they stand on disk, up to and including the
// LF) so that the common plain line is copied without a look at its bytes;
// see line_body() for the text form.
#pragma once

#include <bit>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The size of the buffers: a piece of lines that stays in the processor's
// nearest cache while it is scanned and written on, and large enough that a
// system call per buffer costs nothing worth counting.
inline constexpr std::size_t kIoBufferSize = 256u << 10;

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
  // be read again, so that their cached pages are let go of now rather than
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

class OutFile {
 public:
  OutFile() = default;
  OutFile(const OutFile&) = delete;
  OutFile& operator=(const OutFile&) = delete;
  ~OutFile();

  // Takes over an open descriptor (positioned at its end).
  void adopt(int fd, std::uint64_t already_written = 0);
  // Creates or empties the file; false with errno set on failure.
  bool open_truncate(const std::string& path, unsigned mode = 0666);
  // Opens for appending, creating the file when there is none; never
  // through a symbolic link. bytes_written() starts at the file's length.
  bool open_append(const std::string& path, unsigned mode = 0666);
  // Counts what would be written and writes nothing (for a dry run).
  void open_counting();
  bool is_open() const { return fd_ >= 0 || counting_; }
  int fd() const { return fd_; }

  // Bytes exactly as given. A large piece goes to the file directly, without
  // passing through the buffer.
  void write_raw(std::string_view bytes);
  // Text: every LF goes out as line_end.
  void write_text(std::string_view text, std::string_view line_end);
  // A log's line as it stands, less its 0x1A bytes.
  void write_line(std::string_view raw);
  void put_byte(char c) { write_raw(std::string_view(&c, 1)); }

  // Bytes handed to this file since it was opened (buffered or not).
  std::uint64_t bytes_written() const { return written_; }

  bool flush();
  bool sync();  // flush, then fsync
  bool close();  // flush and close; false if anything failed since opening
  // Drops the buffer and closes without writing it out.
  void abandon();
  // Cuts the file to a length and goes on writing there.
  bool truncate_to(std::uint64_t length);

  bool failed() const { return error_ != 0; }
  int error() const { return error_; }

 private:
  void ensure_buffer();
  void drain(const char* data, std::size_t n);
  void start_background_sync();
  bool finish_background_sync(bool wait);
  void end_background_syncs();

  int fd_ = -1;
  std::unique_ptr<char[]> buf_;
  std::size_t used_ = 0;
  std::uint64_t written_ = 0;
  // A large file is synced bit by bit while it is written, in the
  // background (the kernel's asynchronous fdatasync, no thread of ours), so
  // that the disk has made most of it durable by the time the closing fsync
  // comes; see drain().
  std::uint64_t unsynced_ = 0;      // written since the file's write-back was last started
  std::uint64_t unsynced_big_ = 0;  // written since the last background sync was started
  std::uint64_t aio_ = 0;           // the kernel's context for background syncs; 0 for none yet
  bool aio_failed_ = false;         // the kernel offers none: the closing fsync does it all
  bool background_sync_ = false;    // one is under way
  int error_ = 0;
  bool counting_ = false;
};

inline constexpr std::string_view kCrLf = "\r\n";
inline constexpr std::string_view kLf = "\n";

// True when a raw line is plain: it ends in an LF or a CR LF and holds no
// other CR and no 0x1A, so that its text is its bytes less the line end and
// it is written as it stands.
bool is_plain_line(std::string_view raw);

// A plain line's text: its bytes less the LF and the CR before it, if any.
inline std::string_view plain_body(std::string_view raw) {
  const std::size_t cr = raw.size() >= 2 && raw[raw.size() - 2] == '\r' ? 1 : 0;
  return raw.substr(0, raw.size() - 1 - cr);
}

// The line end of the last line in text that has one: kCrLf when the byte
// before its LF (0x1A bytes passed over) is a CR, else kLf; empty when no
// line has one.
std::string_view last_line_end(std::string_view text);
// The same for a file's first length bytes, read from the back; kCrLf when
// no line there has a line end, as for an empty file. The program's own
// lines end so.
std::string_view last_line_end(int fd, std::uint64_t length);

// Where a run of lines stops being plain lines: the first byte at or behind
// from that is a CR not followed by an LF, or a 0x1A; text.size() when there
// is none.
std::size_t find_irregular(std::string_view text, std::size_t from);
// The same, telling also how many LFs lie between from and that byte.
std::size_t find_irregular(std::string_view text, std::size_t from, std::size_t& lines);

// A stretch of a line's text that lines may share: the bytes want at
// [at, at + size), size 1 to 16, none of them a CR, an LF or a 0x1A.
struct LineStretch {
  std::size_t at = 0;
  std::size_t size = 0;
  char want[16] = {};
};

// How a run of alike lines ended.
struct AlikeRun {
  std::size_t end = 0;    // where the first line not gone over begins
  std::size_t lines = 0;  // the lines gone over
  bool unlike = false;    // that line is whole but lacks the stretch
};

// From pos, a line start, on: goes over the whole plain lines that hold the
// stretch, sixty-four bytes at a time, and stops at the first line
// that does not, is not plain, has no LF or ends too near the text's end
// to be looked at whole.
AlikeRun skip_alike_lines(std::string_view text, std::size_t pos, const LineStretch& stretch);

// Goes through a piece of whole lines (as InFile::next_lines hands them
// out) line by line, telling of each whether it is a plain line. The LFs
// and the bytes that keep a line from being plain are marked in two bit
// tables first, sixteen KiB of the piece at a time and sixty-four bytes a
// step: a line then costs a few bit operations, not a search of its own.
class LineWalker {
 public:
  explicit LineWalker(std::string_view lines) : text_(lines) { mark(0); }
  LineWalker(const LineWalker&) = delete;
  LineWalker& operator=(const LineWalker&) = delete;

  // The next line as [begin, end) of the piece; plain tells whether it is (see
  // is_plain_line). False behind the last line.
  bool next(std::size_t& begin, std::size_t& end, bool& plain) {
    const std::size_t n = text_.size();
    if (pos_ >= n) return false;
    begin = pos_;
    bool dirty = false;
    const std::size_t rel = pos_ - window_;
    std::size_t word = rel / 64;
    std::uint64_t ahead = ~std::uint64_t{0} << (rel % 64);
    for (;;) {
      const std::uint64_t lfs = lf_[word] & ahead;
      if (lfs != 0) {
        const int k = std::countr_zero(lfs);
        const std::uint64_t upto = k == 63 ? ~std::uint64_t{0} : (std::uint64_t{2} << k) - 1;
        dirty |= (bad_[word] & ahead & upto) != 0;
        end = window_ + word * 64 + static_cast<std::size_t>(k) + 1;
        plain = !dirty;
        pos_ = end;
        if (pos_ == window_ + words_ * 64 && pos_ < n) mark(pos_);
        return true;
      }
      dirty |= (bad_[word] & ahead) != 0;
      ahead = ~std::uint64_t{0};
      if (++word == words_) {
        if (window_ + words_ * 64 >= n) {  // a last line without an LF
          end = pos_ = n;
          plain = false;
          return true;
        }
        mark(window_ + words_ * 64);
        word = 0;
      }
    }
  }

  // Goes on with the line that begins at pos, a line start at or behind
  // the next line.
  void resume_at(std::size_t pos);
  // Where the next line begins.
  std::size_t position() const { return pos_; }

 private:
  static constexpr std::size_t kWords = 256;
  void mark(std::size_t from);

  std::string_view text_;
  std::uint64_t lf_[kWords];   // a bit for each LF of the window
  std::uint64_t bad_[kWords];  // and for each byte that keeps its line from being plain
  std::size_t window_ = 0;     // where the window of marked bytes begins
  std::size_t words_ = 0;      // and its length in words of sixty-four bytes
  std::size_t pos_ = 0;        // where the next line begins
};

// The line's text without its line end, CR and 0x1A bytes dropped. Points
// into raw when it can, else into scratch. has_lf tells whether it ended in
// a line feed.
std::string_view line_body(std::string_view raw, std::string& scratch, bool& has_lf);

}  // namespace platform
