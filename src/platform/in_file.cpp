#include "platform/in_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/io_buffer.h"
#include "platform/system_calls.h"

namespace logweed::platform {

InFile::~InFile() { close(); }

Status InFile::open(const std::string& path) {
  close();
  Result<Fd> opened = open_fd(path, O_RDONLY);
  if (!opened) return std::move(opened).error();
  adopt(std::move(*opened));
  return {};
}

void InFile::adopt(Fd file) {
  close();
  // The buffer first: the descriptor is kept only once nothing can throw.
  Fd held = std::move(file);
  buf_ = std::make_unique<char[]>(kIoBufferSize);
  cap_ = kIoBufferSize;
  fd_ = std::move(held);
  // Reads are sequential: ask for more read-ahead.
  ::posix_fadvise(fd_.get(), 0, 0, POSIX_FADV_SEQUENTIAL);
  begin_ = end_ = 0;
  buf_offset_ = line_start_ = forgotten_ = 0;
  eof_ = false;
  begins_inside_ = ends_inside_ = false;
  error_.reset();
}

void InFile::close() {
  // The worker uses the descriptor until it is done.
  dropper_.wait();
  fd_.reset();
}

Status InFile::status() const {
  if (error_) return *error_;
  return {};
}

// Appends more file data to the buffer; false when none was read.
bool InFile::fill() {
  if (eof_ || !fd_) return false;
  if (begin_ > 0) {  // move the unread tail to the front
    std::memmove(buf_.get(), buf_.get() + begin_, end_ - begin_);
    buf_offset_ += begin_;
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == cap_) return true;  // full: a line longer than the buffer, returned in pieces
  for (;;) {
    const ssize_t n = system_calls.read(fd_.get(), buf_.get() + end_, cap_ - end_);
    if (n > 0) {
      end_ += static_cast<std::size_t>(n);
      return true;
    }
    if (n == 0) {
      eof_ = true;
      return false;
    }
    if (errno == EINTR) continue;
    error_ = last_error("read");
    eof_ = true;
    return false;
  }
}

void InFile::hand_out(std::string_view& block, std::size_t stop, bool ends_inside) {
  block = std::string_view(buf_.get() + begin_, stop - begin_);
  line_start_ = buf_offset_ + begin_;
  begins_inside_ = ends_inside_;  // the previous block ended inside this line
  ends_inside_ = ends_inside;
  begin_ = stop;
}

// At end of file: returns the bytes after the last LF.
bool InFile::take_last_piece(std::string_view& raw) {
  if (hold_last_piece_) return false;
  if (begin_ == end_) {
    // A long line whose last piece ended right at end of file ends there,
    // as a shorter last line does: what is appended later begins a line.
    ends_inside_ = false;
    return false;
  }
  // A tail of only CR and 0x1A bytes is no line, unless it finishes a long
  // line begun in earlier blocks.
  bool text = ends_inside_;
  for (std::size_t i = begin_; i < end_ && !text; ++i) text = buf_[i] != '\r' && buf_[i] != 0x1A;
  if (!text) {
    line_start_ = buf_offset_ + begin_;
    begin_ = end_;
    return false;
  }
  hand_out(raw, end_, false);
  return true;
}

bool InFile::next_lines(std::string_view& block) {
  for (;;) {
    if (begin_ < end_) {
      const char* base = buf_.get();
      const void* lf = ::memrchr(base + begin_, '\n', end_ - begin_);
      if (lf != nullptr) {
        hand_out(block, static_cast<std::size_t>(static_cast<const char*>(lf) - base) + 1, false);
        return true;
      }
      // A full buffer without LF: the line continues past it.
      if (begin_ == 0 && end_ == cap_) {
        hand_out(block, end_, true);
        return true;
      }
    }
    if (!fill()) break;
  }
  return take_last_piece(block);
}

std::size_t InFile::read_at(std::uint64_t offset, char* buf, std::size_t n) const {
  std::size_t got = 0;
  while (got < n) {
    const ssize_t r = system_calls.pread(fd_.get(), buf + got, n - got, static_cast<off_t>(offset + got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  return got;
}

void InFile::forget_behind() {
  if (!fd_) return;
  // Whole pages only: the page holding the read position is still in use.
  const std::uint64_t page = 4096;
  const std::uint64_t upto = position() / page * page;
  // Only what is new since the last call, and that in large steps: each
  // call walks the whole range it is given.
  if (upto < forgotten_ + (8u << 20)) return;
  // The page cache holds a file in folios of up to 2 MiB, and one that the
  // last step's end cut through stayed: each step begins that far back.
  constexpr std::uint64_t kLargestFolio = 2u << 20;
  const std::uint64_t from = forgotten_ > kLargestFolio ? forgotten_ - kLargestFolio : 0;
  if (!dropper_.drop(fd_, from, upto))
    ::posix_fadvise(fd_.get(), static_cast<off_t>(from), static_cast<off_t>(upto - from), POSIX_FADV_DONTNEED);
  forgotten_ = upto;
}

Status InFile::seek(std::uint64_t offset) {
  if (!fd_) return error_of(EBADF, "seek");
  // Callers seek only to line starts, so no block continues across a seek.
  begins_inside_ = ends_inside_ = false;
  if (offset >= buf_offset_ && offset <= buf_offset_ + end_) {
    begin_ = static_cast<std::size_t>(offset - buf_offset_);
    return {};
  }
  if (::lseek(fd_.get(), static_cast<off_t>(offset), SEEK_SET) < 0) {
    error_ = last_error("seek");
    return *error_;
  }
  buf_offset_ = offset;
  begin_ = end_ = 0;
  eof_ = false;
  return {};
}

}  // namespace logweed::platform
