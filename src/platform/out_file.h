// A buffered writer of a file: a line read from a text file goes out as it
// stands, its line end (CR LF, a bare LF, or none) with it, less its 0x1A
// bytes; new text gets the line end the caller names. A large file is made
// durable bit by bit in the background while it is written.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/background_sync.h"

namespace platform {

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
  // A line as it was read, less its 0x1A bytes.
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
  void finish_background_sync();

  int fd_ = -1;
  std::unique_ptr<char[]> buf_;
  std::size_t used_ = 0;
  std::uint64_t written_ = 0;
  // A large file is synced bit by bit while it is written, by an
  // fdatasync in a thread of its own, so that the disk has made most of it
  // durable by the time the closing fsync comes; see drain().
  std::uint64_t unsynced_ = 0;      // written since the file's write-back was last started
  std::uint64_t unsynced_big_ = 0;  // written since the last background sync was started
  BackgroundSync background_;
  bool no_background_ = false;      // no thread could be started: the closing fsync does it all
  int error_ = 0;
  bool counting_ = false;
};

// Writes what the open file at fd holds, from its start, into out; false
// with errno set when it cannot be read.
bool write_contents_of(int fd, OutFile& out);

}  // namespace platform
