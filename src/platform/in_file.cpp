#include "platform/in_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "platform/io_buffer.h"
#include "platform/system_calls.h"

namespace platform {

InFile::~InFile() { close(); }

bool InFile::open(const std::string& path) {
  close();
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return false;
  // Files are read front to back: a larger read-ahead is welcome.
  ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
  cap_ = kIoBufferSize;
  buf_ = std::make_unique<char[]>(cap_);
  begin_ = end_ = 0;
  buf_offset_ = line_start_ = 0;
  eof_ = false;
  error_ = 0;
  return true;
}

void InFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// Reads more data behind what is buffered; false when nothing more came.
bool InFile::fill() {
  if (eof_ || fd_ < 0) return false;
  if (begin_ > 0) {  // keep the unread tail, at the front
    std::memmove(buf_.get(), buf_.get() + begin_, end_ - begin_);
    buf_offset_ += begin_;
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == cap_) {  // one line fills the buffer: make room for the rest of it
    auto bigger = std::make_unique<char[]>(cap_ * 2);
    std::memcpy(bigger.get(), buf_.get(), end_);
    buf_ = std::move(bigger);
    cap_ *= 2;
  }
  for (;;) {
    const ssize_t n = system_calls.read(fd_, buf_.get() + end_, cap_ - end_);
    if (n > 0) {
      end_ += static_cast<std::size_t>(n);
      return true;
    }
    if (n == 0) {
      eof_ = true;
      return false;
    }
    if (errno == EINTR) continue;
    error_ = errno;
    eof_ = true;
    return false;
  }
}

bool InFile::next_line(std::string_view& raw) {
  std::size_t scan_from = begin_;
  for (;;) {
    const char* base = buf_.get();
    const void* lf = std::memchr(base + scan_from, '\n', end_ - scan_from);
    if (lf != nullptr) {
      const std::size_t stop = static_cast<std::size_t>(static_cast<const char*>(lf) - base) + 1;
      raw = std::string_view(base + begin_, stop - begin_);
      line_start_ = buf_offset_ + begin_;
      begin_ = stop;
      return true;
    }
    const std::size_t scanned = end_ - begin_;
    if (!fill()) break;
    scan_from = begin_ + scanned;
  }
  return take_last_piece(raw);
}

// At the end of the file: what is left behind the last LF.
bool InFile::take_last_piece(std::string_view& raw) {
  if (begin_ == end_ || hold_last_piece_) return false;
  // A last piece of nothing but CR and 0x1A bytes holds no text: no line.
  bool text = false;
  for (std::size_t i = begin_; i < end_ && !text; ++i) text = buf_[i] != '\r' && buf_[i] != 0x1A;
  if (!text) {
    line_start_ = buf_offset_ + begin_;
    begin_ = end_;
    return false;
  }
  raw = std::string_view(buf_.get() + begin_, end_ - begin_);
  line_start_ = buf_offset_ + begin_;
  begin_ = end_;
  return true;
}

bool InFile::next_lines(std::string_view& block) {
  for (;;) {
    if (begin_ < end_) {
      const char* base = buf_.get();
      const void* lf = ::memrchr(base + begin_, '\n', end_ - begin_);
      if (lf != nullptr) {
        const std::size_t stop = static_cast<std::size_t>(static_cast<const char*>(lf) - base) + 1;
        block = std::string_view(base + begin_, stop - begin_);
        line_start_ = buf_offset_ + begin_;
        begin_ = stop;
        return true;
      }
    }
    if (!fill()) break;
  }
  return take_last_piece(block);
}

void InFile::forget_behind() {
  if (fd_ < 0) return;
  // Whole pages only: the page that holds the read position is still in use.
  const std::uint64_t page = 4096;
  const std::uint64_t upto = position() / page * page;
  if (upto > 0) ::posix_fadvise(fd_, 0, static_cast<off_t>(upto), POSIX_FADV_DONTNEED);
}

bool InFile::seek(std::uint64_t offset) {
  if (fd_ < 0) return false;
  if (offset >= buf_offset_ && offset <= buf_offset_ + end_) {
    begin_ = static_cast<std::size_t>(offset - buf_offset_);
    return true;
  }
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
    error_ = errno;
    return false;
  }
  buf_offset_ = offset;
  begin_ = end_ = 0;
  eof_ = false;
  return true;
}

}  // namespace platform
