// A directory held open by its descriptor, and the operations on the names
// in it. Once it is open, a name is always looked up in that directory,
// whatever happens to the path that led there meanwhile: a directory above
// it renamed, or a symbolic link on the way re-pointed, cannot send an
// open, a rename or a removal anywhere else. Nothing here follows a
// symbolic link in the last part of a name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/fd.h"
#include "platform/result.h"

namespace logweed::platform {

// What fstat tells of a file, for the checks made on it.
struct FileStat {
  std::uint64_t dev = 0;
  std::uint64_t ino = 0;
  std::uint64_t size = 0;
  std::uint64_t links = 0;
  unsigned mode = 0;  // file type and permission bits
  unsigned uid = 0;
  unsigned gid = 0;

  [[nodiscard]] bool regular() const;
  [[nodiscard]] bool directory() const;
  [[nodiscard]] bool symbolic_link() const;
  [[nodiscard]] unsigned permissions() const { return mode & 07777; }
  [[nodiscard]] bool same_file(const FileStat& other) const { return dev == other.dev && ino == other.ino; }
};
[[nodiscard]] Result<FileStat> stat_of(const Fd& file);
// The same by path; a symbolic link itself unless follow is set.
[[nodiscard]] Result<FileStat> stat_of(const std::string& path, bool follow);

// How a file in a directory is opened.
enum class Access { Read, Append, ReadAppend, ReadWrite };

class Directory {
 public:
  Directory() = default;

  // Opens the directory at path (links on the way followed, as a shell
  // would); shown is how messages name it.
  [[nodiscard]] static Result<Directory> open(const std::string& path, const std::string& shown = {});

  [[nodiscard]] bool valid() const { return fd_.valid(); }
  // The directory's path when it was opened, for messages.
  [[nodiscard]] const std::string& path() const { return path_; }
  // The descriptor, for this layer's calls.
  [[nodiscard]] const Fd& fd() const { return fd_; }
  [[nodiscard]] Result<FileStat> facts() const { return stat_of(fd_); }
  // The same directory, in one more descriptor.
  [[nodiscard]] Result<Directory> duplicate() const;

  // A directory inside this one, a symbolic link refused.
  [[nodiscard]] Result<Directory> open_directory(const std::string& name) const;

  // An existing file, never through a symbolic link; without_blocking, a
  // FIFO or device does not hold up the open (the descriptor stays
  // non-blocking).
  [[nodiscard]] Result<Fd> open_file(const std::string& name, Access access, bool without_blocking = false) const;
  // A new file, made here exclusively with exactly mode (the umask does
  // not apply): an existing name, a dangling link among them, fails with
  // EEXIST.
  [[nodiscard]] Result<Fd> create_file(const std::string& name, Access access, unsigned mode) const;
  // A name's facts; a symbolic link is told as one.
  [[nodiscard]] Result<FileStat> look_at(const std::string& name) const;
  [[nodiscard]] bool has(const std::string& name) const { return look_at(name).ok(); }
  // The entry of that name, whatever it is; when there is none, the one
  // whose name differs from it only in case, as DOS found names
  // (name_case.h); nothing when neither is there or the names cannot be
  // listed.
  [[nodiscard]] std::optional<std::string> entry_ignoring_case(const std::string& name) const;
  // Clears the non-blocking mode open_file(..., true) set.
  static void make_blocking(const Fd& file);
  // True when the name is the open file.
  [[nodiscard]] bool names(const std::string& name, const Fd& file) const;

  // Renames from here to a name in to (the same directory, or another on
  // the same file system). The error names from.
  [[nodiscard]] Status rename(const std::string& from, const Directory& to, const std::string& to_name) const;
  // The same, but never over an existing name (EEXIST).
  [[nodiscard]] Status move_without_replacing(const std::string& from, const Directory& to,
                                              const std::string& to_name) const;
  // Fails without allocating (the error names no path), so a destructor
  // may remove a file and drop the outcome.
  [[nodiscard]] Status remove(const std::string& name) const;
  // Makes a new directory, exactly of mode; EEXIST when the name is taken.
  [[nodiscard]] Status make_directory(const std::string& name, unsigned mode) const;
  // Removes a directory and everything in it, never following a link.
  [[nodiscard]] Status remove_tree(const std::string& name) const;
  // The names in the directory, "." and ".." left out.
  [[nodiscard]] Result<std::vector<std::string>> names() const;
  // fsyncs the directory, making the renames and removals in it durable.
  [[nodiscard]] Status sync() const;

 private:
  Directory(Fd fd, std::string path) : fd_(std::move(fd)), path_(std::move(path)) {}

  Fd fd_;
  std::string path_;
};

}  // namespace logweed::platform
