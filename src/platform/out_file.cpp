#include "platform/out_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/io_buffer.h"
#include "platform/system_calls.h"

namespace logweed::platform {

namespace {

// Writes at least this long go straight from the caller's memory; copying
// them into the buffer would only cost time.
constexpr std::size_t kDirectWrite = 64u << 10;
// Start kernel write-back (sync_file_range) every this many bytes, so the
// disk works in parallel and the closing fsync has little left to do.
constexpr std::uint64_t kWritebackStep = 8u << 20;
// Run a background fdatasync every this many bytes, so the file system
// commits and the disk cache drains during the run rather than at the end.
constexpr std::uint64_t kBackgroundSyncStep = 64u << 20;

}  // namespace

OutFile::~OutFile() { abandon(); }

void OutFile::adopt(Fd fd, std::uint64_t already_written) {
  abandon();
  fd_ = std::move(fd);
  used_ = 0;
  written_ = already_written;
  unsynced_ = 0;
  unsynced_big_ = 0;
  error_.reset();
}

Status OutFile::open_truncate(const std::string& path, unsigned mode) {
  Result<Fd> opened = open_fd(path, O_WRONLY | O_CREAT | O_TRUNC, mode);
  if (!opened) return std::move(opened).error();
  adopt(std::move(*opened));
  return {};
}

Status OutFile::open_append(const std::string& path, unsigned mode) {
  Result<Fd> opened = open_fd(path, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW, mode);
  if (!opened) return std::move(opened).error();
  struct stat st {};
  if (::fstat(opened->get(), &st) != 0) return last_error("stat", path);
  if (!S_ISREG(st.st_mode)) return error_of(EINVAL, "open", path);
  adopt(std::move(*opened), static_cast<std::uint64_t>(st.st_size));
  return {};
}

void OutFile::open_counting() {
  abandon();
  counting_ = true;
  written_ = 0;
  error_.reset();
}

void OutFile::fail(SystemError error) {
  if (!error_) error_ = std::move(error);
}

Status OutFile::status() const {
  if (error_) return *error_;
  return {};
}

void OutFile::ensure_buffer() {
  if (!buf_) buf_ = std::make_unique<char[]>(kIoBufferSize);
}

void OutFile::drain(const char* data, std::size_t n) {
  while (n > 0 && !error_) {
    const ssize_t w = system_calls.write(fd_.get(), data, n);
    if (w >= 0) {
      data += w;
      n -= static_cast<std::size_t>(w);
      unsynced_ += static_cast<std::uint64_t>(w);
    } else if (errno != EINTR) {
      fail(last_error("write"));
    }
  }
  if (unsynced_ >= kWritebackStep) {
    unsynced_big_ += unsynced_;
    unsynced_ = 0;
    // Both on the worker: either may wait for the disk's queue.
    const bool synced = unsynced_big_ >= kBackgroundSyncStep && start_background_sync();
    if (!synced && !no_background_ && !error_ && !background_.start_write_back(fd_)) no_background_ = true;
  }
}

// Starts a background fdatasync, at most one at a time so a slow disk is
// not queued more work. Its result is collected when the next one starts or
// the file is synced or closed; a failure counts as a failed write.
bool OutFile::start_background_sync() {
  if (no_background_ || error_ || background_.busy()) return false;
  finish_background_sync();
  if (error_) return false;
  if (!background_.start(fd_)) {
    no_background_ = true;
    return false;
  }
  unsynced_big_ = 0;
  return true;
}

// Waits for a pending background sync and records its error, if any.
void OutFile::finish_background_sync() {
  Status synced = background_.finish();
  if (!synced) fail(std::move(synced).error());
}

void OutFile::write_raw(std::string_view bytes) {
  if (!fd_) {
    if (counting_) written_ += bytes.size();
    return;
  }
  written_ += bytes.size();
  if (bytes.size() >= kDirectWrite) {
    if (used_ > 0) drain(buf_.get(), used_);
    used_ = 0;
    drain(bytes.data(), bytes.size());
    return;
  }
  ensure_buffer();
  if (used_ + bytes.size() > kIoBufferSize) {
    drain(buf_.get(), used_);
    used_ = 0;
  }
  std::memcpy(buf_.get() + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
}

void OutFile::write_text(std::string_view text, std::string_view line_end) {
  for (;;) {
    const std::size_t lf = text.find('\n');
    if (lf == std::string_view::npos) {
      write_raw(text);
      return;
    }
    write_raw(text.substr(0, lf));
    write_raw(line_end);
    text.remove_prefix(lf + 1);
  }
}

void OutFile::write_line(std::string_view raw) {
  for (;;) {
    const void* sub = std::memchr(raw.data(), 0x1A, raw.size());
    if (sub == nullptr) {
      write_raw(raw);
      return;
    }
    const auto at = static_cast<std::size_t>(static_cast<const char*>(sub) - raw.data());
    write_raw(raw.substr(0, at));
    raw.remove_prefix(at + 1);
  }
}

Status OutFile::flush() {
  if (!fd_) return counting_ ? Status{} : error_of(EBADF, "write");
  if (used_ > 0) drain(buf_.get(), used_);
  used_ = 0;
  return status();
}

Status OutFile::sync() {
  if (Status flushed = flush(); !flushed) return flushed;
  if (counting_) return {};
  finish_background_sync();
  if (!error_ && system_calls.fsync(fd_.get()) != 0) fail(last_error("fsync"));
  return status();
}

Status OutFile::close() {
  counting_ = false;
  if (!fd_) return status();
  flush().ignore();  // its failure is kept and reported below
  finish_background_sync();
  no_background_ = false;
  unsynced_big_ = 0;
  // Linux frees the descriptor even when close fails; Fd never retries it.
  if (Status closed = fd_.close(); !closed) fail(std::move(closed).error());
  buf_.reset();
  return status();
}

void OutFile::abandon() {
  counting_ = false;
  finish_background_sync();
  no_background_ = false;
  unsynced_big_ = 0;
  fd_.reset();
  used_ = 0;
  buf_.reset();
}

Status OutFile::truncate_to(std::uint64_t length) {
  if (counting_) {
    written_ = length;
    return {};
  }
  if (Status flushed = flush(); !flushed) return flushed;
  if (::ftruncate(fd_.get(), static_cast<off_t>(length)) != 0 ||
      ::lseek(fd_.get(), static_cast<off_t>(length), SEEK_SET) < 0) {
    fail(last_error("truncate"));
    return status();
  }
  written_ = length;
  return {};
}

Status write_contents_of(const Fd& from, OutFile& out) {
  char buf[65536];
  off_t at = 0;
  for (;;) {
    const ssize_t n = system_calls.pread(from.get(), buf, sizeof buf, at);
    if (n == 0) return {};
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error("read");
    }
    out.write_raw(std::string_view(buf, static_cast<std::size_t>(n)));
    at += n;
  }
}

}  // namespace logweed::platform
