// A buffered file writer. A line copied from a text file is written as is,
// keeping its line end (CR LF, bare LF or none) and dropping its 0x1A bytes;
// new text gets the line end the caller chooses. A large file is flushed to
// disk incrementally in the background while it is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/background_sync.h"

namespace logweed::platform {

class OutFile {
 public:
  OutFile() = default;
  OutFile(const OutFile&) = delete;
  OutFile& operator=(const OutFile&) = delete;
  ~OutFile();

  // Takes ownership of an open descriptor positioned at its end.
  void adopt(int fd, std::uint64_t already_written = 0);
  // Creates or empties the file; false with errno set on failure.
  bool open_truncate(const std::string& path, unsigned mode = 0666);
  // Opens for appending, creating the file if missing; never follows a
  // symbolic link. bytes_written() starts at the file's size.
  bool open_append(const std::string& path, unsigned mode = 0666);
  // Counts bytes without writing anything (for a dry run).
  void open_counting();
  bool is_open() const { return fd_ >= 0 || counting_; }
  int fd() const { return fd_; }

  // Writes bytes unchanged. A large write bypasses the buffer.
  void write_raw(std::string_view bytes);
  // Writes text with every LF replaced by line_end.
  void write_text(std::string_view text, std::string_view line_end);
  // Writes a raw line without its 0x1A bytes.
  void write_line(std::string_view raw);
  void put_byte(char c) { write_raw(std::string_view(&c, 1)); }

  // Bytes accepted since open, buffered or not.
  std::uint64_t bytes_written() const { return written_; }

  bool flush();
  bool sync();  // flush, then fsync
  bool close();  // flush and close; false if anything failed since opening
  // Discards the buffer and closes without writing it.
  void abandon();
  // Flushes, truncates the file to length and continues writing there.
  bool truncate_to(std::uint64_t length);

  bool failed() const { return error_ != 0; }
  int error() const { return error_; }

 private:
  void ensure_buffer();
  void drain(const char* data, std::size_t n);
  bool start_background_sync();
  void finish_background_sync();

  int fd_ = -1;
  std::unique_ptr<char[]> buf_;
  std::size_t used_ = 0;
  std::uint64_t written_ = 0;
  // Incremental durability for large files (see drain()): periodic
  // write-back plus a background fdatasync, so most of the file is on disk
  // by the time the closing fsync runs.
  std::uint64_t unsynced_ = 0;      // written since write-back was last started
  std::uint64_t unsynced_big_ = 0;  // written since the last background sync started
  BackgroundSync background_;
  bool no_background_ = false;      // thread creation failed: the closing fsync does it all
  int error_ = 0;
  bool counting_ = false;
};

// Copies the whole contents of the open file fd (from offset 0, via pread)
// into out; false with errno set on a read error.
bool write_contents_of(int fd, OutFile& out);

}  // namespace logweed::platform
