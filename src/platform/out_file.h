// A buffered file writer. A line copied from a text file is written as is,
// keeping its line end (CR LF, bare LF or none) and dropping its 0x1A bytes;
// new text gets the line end the caller chooses. A large file is flushed to
// disk incrementally in the background while it is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/background_sync.h"
#include "platform/fd.h"
#include "platform/result.h"

namespace logweed::platform {

class OutFile {
 public:
  OutFile() = default;
  OutFile(const OutFile&) = delete;
  OutFile& operator=(const OutFile&) = delete;
  ~OutFile();

  // Takes over an open file positioned at its end.
  void adopt(Fd fd, std::uint64_t already_written = 0);
  // Creates or empties the file.
  [[nodiscard]] Status open_truncate(const std::string& path, unsigned mode = 0666);
  // Opens for appending, creating the file if missing; never follows a
  // symbolic link. bytes_written() starts at the file's size.
  [[nodiscard]] Status open_append(const std::string& path, unsigned mode = 0666);
  // Counts bytes without writing anything (for a dry run).
  void open_counting();
  bool is_open() const { return fd_.valid() || counting_; }
  // The file, to pass to this layer's calls on it (its length, lock or
  // lease, or as a child's standard output). Write through this object
  // only: its buffer holds what was written last.
  operator const Fd&() const noexcept { return fd_; }  // NOLINT(google-explicit-constructor)

  // Writes bytes unchanged. A large write bypasses the buffer. A failed
  // write is kept and reported by the next flush, sync or close.
  void write_raw(std::string_view bytes);
  // Writes text with every LF replaced by line_end.
  void write_text(std::string_view text, std::string_view line_end);
  // Writes a raw line without its 0x1A bytes.
  void write_line(std::string_view raw);
  void put_byte(char c) { write_raw(std::string_view(&c, 1)); }

  // Bytes accepted since open, buffered or not.
  std::uint64_t bytes_written() const { return written_; }

  [[nodiscard]] Status flush();
  [[nodiscard]] Status sync();  // flush, then fsync
  // Flushes and closes, reporting what close() says too (a delayed write
  // error); fails if anything failed since opening.
  [[nodiscard]] Status close();
  // Discards the buffer and closes without writing it.
  void abandon();
  // Flushes, truncates the file to length and continues writing there.
  [[nodiscard]] Status truncate_to(std::uint64_t length);

  // Done, or the first failure since opening.
  [[nodiscard]] Status status() const;

 private:
  void ensure_buffer();
  void drain(const char* data, std::size_t n);
  bool start_background_sync();
  void fail(SystemError error);
  void finish_background_sync();

  Fd fd_;
  std::unique_ptr<char[]> buf_;
  std::size_t used_ = 0;
  std::uint64_t written_ = 0;
  // Incremental durability for large files (see drain()): periodic
  // write-back plus a background fdatasync, so most of the file is on disk
  // by the time the closing fsync runs.
  std::uint64_t unsynced_ = 0;      // written since write-back was last started
  std::uint64_t unsynced_big_ = 0;  // written since the last background sync started
  BackgroundSync background_;
  bool no_background_ = false;        // thread creation failed: the closing fsync does it all
  std::optional<SystemError> error_;  // the first failure since opening
  bool counting_ = false;
};

// Copies the whole contents of the open file from (from offset 0, via
// pread) into out. Fails on a read error; out's own failures are its own.
[[nodiscard]] Status write_contents_of(const Fd& from, OutFile& out);

}  // namespace logweed::platform
