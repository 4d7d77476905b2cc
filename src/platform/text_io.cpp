#include "platform/text_io.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace platform {

InFile::~InFile() { close(); }

bool InFile::open(const std::string& path) {
  close();
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return false;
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
    const ssize_t n = ::read(fd_, buf_.get() + end_, cap_ - end_);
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
  if (begin_ == end_) return false;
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

OutFile::~OutFile() { abandon(); }

void OutFile::adopt(int fd, std::uint64_t already_written) {
  abandon();
  fd_ = fd;
  used_ = 0;
  written_ = already_written;
  error_ = 0;
}

bool OutFile::open_truncate(const std::string& path, unsigned mode) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return false;
  adopt(fd);
  return true;
}

void OutFile::open_counting() {
  abandon();
  counting_ = true;
  written_ = 0;
  error_ = 0;
}

void OutFile::ensure_buffer() {
  if (!buf_) buf_ = std::make_unique<char[]>(kIoBufferSize);
}

void OutFile::drain(const char* data, std::size_t n) {
  while (n > 0 && error_ == 0) {
    const ssize_t w = ::write(fd_, data, n);
    if (w >= 0) {
      data += w;
      n -= static_cast<std::size_t>(w);
    } else if (errno != EINTR) {
      error_ = errno;
    }
  }
}

void OutFile::write_raw(std::string_view bytes) {
  if (fd_ < 0) {
    if (counting_) written_ += bytes.size();
    return;
  }
  written_ += bytes.size();
  ensure_buffer();
  if (used_ + bytes.size() > kIoBufferSize) {
    drain(buf_.get(), used_);
    used_ = 0;
    if (bytes.size() >= kIoBufferSize) {
      drain(bytes.data(), bytes.size());
      return;
    }
  }
  std::memcpy(buf_.get() + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
}

void OutFile::write_text(std::string_view text) {
  for (;;) {
    const std::size_t lf = text.find('\n');
    if (lf == std::string_view::npos) {
      write_raw(text);
      return;
    }
    write_raw(text.substr(0, lf));
    write_raw("\r\n");
    text.remove_prefix(lf + 1);
  }
}

bool OutFile::flush() {
  if (fd_ < 0) return counting_;
  if (used_ > 0) drain(buf_.get(), used_);
  used_ = 0;
  return error_ == 0;
}

bool OutFile::sync() {
  if (!flush()) return false;
  if (counting_) return true;
  if (::fsync(fd_) != 0) error_ = errno;
  return error_ == 0;
}

bool OutFile::close() {
  counting_ = false;
  if (fd_ < 0) return error_ == 0;
  flush();
  // Linux frees the descriptor even when close reports an error; never retry.
  if (::close(fd_) != 0 && error_ == 0) error_ = errno;
  fd_ = -1;
  buf_.reset();
  return error_ == 0;
}

void OutFile::abandon() {
  counting_ = false;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  used_ = 0;
  buf_.reset();
}

bool OutFile::truncate_to(std::uint64_t length) {
  if (counting_) {
    written_ = length;
    return true;
  }
  if (!flush()) return false;
  if (::ftruncate(fd_, static_cast<off_t>(length)) != 0 ||
      ::lseek(fd_, static_cast<off_t>(length), SEEK_SET) < 0) {
    error_ = errno;
    return false;
  }
  written_ = length;
  return true;
}

bool is_clean_crlf(std::string_view raw) {
  const std::size_t n = raw.size();
  if (n < 2 || raw[n - 1] != '\n' || raw[n - 2] != '\r') return false;
  return std::memchr(raw.data(), '\r', n - 2) == nullptr &&
         std::memchr(raw.data(), 0x1A, n - 2) == nullptr;
}

std::string_view line_body(std::string_view raw, std::string& scratch, bool& has_lf) {
  has_lf = !raw.empty() && raw.back() == '\n';
  std::string_view body = has_lf ? raw.substr(0, raw.size() - 1) : raw;
  const bool has_cr = std::memchr(body.data(), '\r', body.size()) != nullptr;
  const bool has_sub = std::memchr(body.data(), 0x1A, body.size()) != nullptr;
  if (!has_cr && !has_sub) return body;
  if (has_sub || body.find('\r') != body.size() - 1) {
    scratch.clear();
    for (char c : body) {
      if (c != '\r' && c != 0x1A) scratch.push_back(c);
    }
    return scratch;
  }
  return body.substr(0, body.size() - 1);  // only the CR of a CR LF
}

}  // namespace platform
