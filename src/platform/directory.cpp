/*
 * Works on names relative to an open directory descriptor and turns failed calls into errors built
 * from errno. Directory::open() resolves a path once; open_directory() and duplicate() derive
 * further Directory objects, each with a descriptor of its own, and the operations on names start
 * from that descriptor. path_ serves messages and no lookup uses it. rename(), remove() and sync()
 * go through the system_calls table rather than straight to the kernel.
 */
#include "platform/directory.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string_view>

#include "platform/name_case.h"
#include "platform/system_calls.h"

namespace logweed::platform {

namespace {

FileStat from_stat(const struct stat& st) {
  return FileStat{static_cast<std::uint64_t>(st.st_dev),  static_cast<std::uint64_t>(st.st_ino),
                  static_cast<std::uint64_t>(st.st_size), static_cast<std::uint64_t>(st.st_nlink),
                  static_cast<unsigned>(st.st_mode),      static_cast<unsigned>(st.st_uid),
                  static_cast<unsigned>(st.st_gid)};
}

#ifndef RENAME_NOREPLACE
constexpr unsigned RENAME_NOREPLACE = 1;
#endif

// renameat2 with RENAME_NOREPLACE; where the file system lacks it, a hard
// link and an unlink, which fail on an existing name just the same.
int rename_no_replace(int from_dir, const char* from, int to_dir, const char* to) {
  if (::syscall(SYS_renameat2, from_dir, from, to_dir, to, RENAME_NOREPLACE) == 0) return 0;
  // EINVAL can come from a file system without the flag, ENOSYS from a kernel without the call;
  // any other error, EEXIST among them, is final.
  if (errno != EINVAL && errno != ENOSYS) return -1;
  // Linking first means the file has a name at every moment; for a short while it has both.
  if (::linkat(from_dir, from, to_dir, to, 0) != 0) return -1;
  return ::unlinkat(from_dir, from, 0);
}

// The names in the open directory, "." and ".." left out.
Result<std::vector<std::string>> names_in(int directory, const std::string& shown) {
  // Opened anew rather than duplicated: a duplicate would share its read position with the
  // caller's descriptor, so a second listing could start at the end. The DIR takes this descriptor
  // over, and closedir closes it.
  const int listing = ::openat(directory, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (listing < 0) return last_error("open", shown);
  // Closed on every path, a throw of bad_alloc included.
  const std::unique_ptr<DIR, int (*)(DIR*)> entries(::fdopendir(listing), ::closedir);
  if (!entries) {
    // The error is taken from errno before close can change it; without a DIR the descriptor is
    // still ours to close.
    const SystemError error = last_error("open", shown);
    ::close(listing);
    return error;
  }
  std::vector<std::string> found;
  while (const dirent* e = ::readdir(entries.get())) {
    const std::string_view entry = e->d_name;
    if (entry != "." && entry != "..") found.emplace_back(entry);
  }
  return found;
}

Status remove_tree_at(int parent, const std::string& name, int depth) {
  // A tree deeper than this was not made by an archiver at work.
  constexpr int kDeepest = 64;
  // The directory first named is depth 0, so 64 levels below it are accepted and the next one
  // fails with ELOOP.
  if (depth > kDeepest) return error_of(ELOOP, "remove", name);
  // Descends by descriptor with O_NOFOLLOW, so a directory swapped for a link meanwhile fails to
  // open instead of leading the removal elsewhere.
  Fd dir(::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!dir) return last_error("open", name);
  // The names are collected before anything is removed, so the removals do not disturb the
  // listing.
  Result<std::vector<std::string>> inside = names_in(dir.get(), name);
  if (!inside) return std::move(inside).error();
  for (const std::string& entry : *inside) {
    struct stat st {};
    // An entry that cannot be looked at is passed over; if it is still there, removing the
    // directory at the end fails because it is not empty.
    if (::fstatat(dir.get(), entry.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      if (Status removed = remove_tree_at(dir.get(), entry, depth + 1); !removed) return removed;
    } else if (::unlinkat(dir.get(), entry.c_str(), 0) != 0 && errno != ENOENT) {
      return last_error("remove", entry);
    }
  }
  if (::unlinkat(parent, name.c_str(), AT_REMOVEDIR) != 0) return last_error("remove", name);
  return {};
}

int flags_of(Access access) {
  switch (access) {
    case Access::Read: return O_RDONLY;
    case Access::Append: return O_WRONLY | O_APPEND;
    case Access::ReadAppend: return O_RDWR | O_APPEND;
    case Access::ReadWrite: break;
  }
  return O_RDWR;
}

}  // namespace

bool FileStat::regular() const { return S_ISREG(mode); }
bool FileStat::directory() const { return S_ISDIR(mode); }
bool FileStat::symbolic_link() const { return S_ISLNK(mode); }

Result<FileStat> stat_of(const Fd& file) {
  struct stat st {};
  if (::fstat(file.get(), &st) != 0) return last_error("stat");
  return from_stat(st);
}

Result<FileStat> stat_of(const std::string& path, bool follow) {
  struct stat st {};
  if ((follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) return last_error("stat", path);
  return from_stat(st);
}

Result<Directory> Directory::open(const std::string& path, const std::string& shown) {
  Fd fd(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return last_error("open", path);
  return Directory(std::move(fd), shown.empty() ? path : shown);
}

Result<Directory> Directory::duplicate() const {
  Fd fd(::fcntl(fd_.get(), F_DUPFD_CLOEXEC, 0));
  if (!fd) return last_error("open", path_);
  return Directory(std::move(fd), path_);
}

Result<Directory> Directory::open_directory(const std::string& name) const {
  Fd fd(::openat(fd_.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!fd) return last_error("open", name);
  // The root is a case of its own: "/" and "var" give "/var", not "//var".
  return Directory(std::move(fd), path_ == "/" ? "/" + name : path_ + "/" + name);
}

Result<Fd> Directory::open_file(const std::string& name, Access access, bool without_blocking) const {
  // O_NOCTTY keeps a terminal opened by name from becoming the controlling terminal.
  const int flags = flags_of(access) | O_NOFOLLOW | O_NOCTTY | O_CLOEXEC | (without_blocking ? O_NONBLOCK : 0);
  Fd fd(::openat(fd_.get(), name.c_str(), flags));
  if (!fd) return last_error("open", name);
  return fd;
}

Result<Fd> Directory::create_file(const std::string& name, Access access, unsigned mode) const {
  const int flags = flags_of(access) | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  // Starts with no access for group and others until fchmod sets the final mode. The descriptor
  // keeps the access it was opened with even when mode denies it, say 0400 with Append.
  Fd fd(::openat(fd_.get(), name.c_str(), flags, 0600));
  if (!fd) return last_error("open", name);
  // Exactly the mode asked for, whatever the umask took away.
  if (::fchmod(fd.get(), static_cast<mode_t>(mode)) != 0) {
    const SystemError error = last_error("chmod", name);
    ::unlinkat(fd_.get(), name.c_str(), 0);
    return error;
  }
  return fd;
}

Result<FileStat> Directory::look_at(const std::string& name) const {
  struct stat st {};
  if (::fstatat(fd_.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return last_error("stat", name);
  return from_stat(st);
}

std::optional<std::string> Directory::entry_ignoring_case(const std::string& name) const {
  // An exact match wins, and saves the listing, even when names differing only in case exist too.
  if (has(name)) return name;
  const Result<std::vector<std::string>> listed = names();
  if (!listed) return std::nullopt;
  return match_ignoring_case(*listed, name);
}

void Directory::make_blocking(const Fd& file) {
  const int flags = ::fcntl(file.get(), F_GETFL);
  if (flags >= 0) ::fcntl(file.get(), F_SETFL, flags & ~O_NONBLOCK);
}

bool Directory::names(const std::string& name, const Fd& file) const {
  // Compares device and inode without following links, so a symbolic link to the open file gives
  // false and another hard link to it true; a failed lookup also gives false.
  const Result<FileStat> by_name = look_at(name);
  const Result<FileStat> by_fd = stat_of(file);
  return by_name && by_fd && by_name->same_file(*by_fd);
}

Status Directory::rename(const std::string& from, const Directory& to, const std::string& to_name) const {
  if (system_calls.rename(fd_.get(), from.c_str(), to.fd_.get(), to_name.c_str()) != 0)
    return last_error("rename", from);
  return {};
}

Status Directory::move_without_replacing(const std::string& from, const Directory& to,
                                         const std::string& to_name) const {
  if (rename_no_replace(fd_.get(), from.c_str(), to.fd_.get(), to_name.c_str()) != 0) return last_error("rename", from);
  return {};
}

Status Directory::remove(const std::string& name) const {
  if (system_calls.remove(fd_.get(), name.c_str(), 0) != 0) return last_error("remove");
  return {};
}

Status Directory::make_directory(const std::string& name, unsigned mode) const {
  // Closed to group and others until fchmod has set the final mode.
  if (::mkdirat(fd_.get(), name.c_str(), 0700) != 0) return last_error("mkdir", name);
  // Exactly the mode asked for, whatever the umask took away; through a
  // descriptor, so nothing put under the name meanwhile is changed.
  Fd made(::openat(fd_.get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!made || ::fchmod(made.get(), static_cast<mode_t>(mode)) != 0) return last_error("chmod", name);
  return {};
}

Status Directory::remove_tree(const std::string& name) const { return remove_tree_at(fd_.get(), name, 0); }

Result<std::vector<std::string>> Directory::names() const { return names_in(fd_.get(), path_); }

Status Directory::sync() const {
  if (system_calls.fsync(fd_.get()) != 0) return last_error("fsync", path_);
  return {};
}

}  // namespace logweed::platform
