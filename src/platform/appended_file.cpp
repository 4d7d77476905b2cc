#include "platform/appended_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_trust.h"

namespace logweed::platform {

namespace {

constexpr int kAppendFlags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NOCTTY;
// For a name found there: a FIFO opened for writing would wait for a reader.
constexpr int kFoundFlags = kAppendFlags | O_NONBLOCK;

// Creates path exclusively (never through a symbolic link), then gives it
// exactly the target's permission bits and, where permitted, its owner.
Result<Fd> create_exclusively(const std::string& path, const ReplaceTarget& exact) {
  Result<Fd> made = open_fd(path, kAppendFlags | O_CREAT | O_EXCL, 0600);
  if (made) take_mode_and_owner(*made, exact);
  return made;
}

ReplaceTarget exactly(const std::string& path, unsigned mode, unsigned uid, unsigned gid) {
  return ReplaceTarget{path, mode & 0777, uid, gid};
}

// Why an existing name is not a file to append to.
std::string not_a_file(mode_t mode) {
  if (S_ISLNK(mode)) return "is a symbolic link, not followed";
  if (S_ISFIFO(mode)) return "is a FIFO, not a file";
  if (S_ISSOCK(mode)) return "is a socket, not a file";
  if (S_ISCHR(mode)) return "is a character device, not a file";
  if (S_ISBLK(mode)) return "is a block device, not a file";
  return "is not a regular file";
}

// The opened file, if it is a regular file (the name may have changed
// since it was looked at).
Result<struct stat> regular_file(const Fd& file, const std::string& path, bool say_what) {
  struct stat st {};
  if (::fstat(file.get(), &st) != 0) return last_error("stat", path);
  if (!S_ISREG(st.st_mode))
    return refusal_of("open", path, say_what ? not_a_file(st.st_mode) : "is not a regular file");
  return st;
}

}  // namespace

Result<AppendedFile> open_appended_file(const std::string& path, const ReplaceTarget& like) {
  for (;;) {
    Result<Fd> made = create_exclusively(path, exactly(path, like.mode, like.uid, like.gid));
    if (made) return AppendedFile{std::move(*made), 0, true};
    if (made.error().code != EEXIST) return std::move(made).error();
    Result<Fd> found = open_fd(path, kFoundFlags);
    if (found) {
      const Result<struct stat> checked = regular_file(*found, path, false);
      if (!checked) return checked.error();
      return AppendedFile{std::move(*found), 0, false};
    }
    const int error = found.error().code;
    if (error == ELOOP) return refusal_of("open", path, "is a symbolic link");
    // ENXIO: a FIFO nobody reads, or a device or socket.
    if (error == ENXIO || error == EINVAL) return refusal_of("open", path, "is not a regular file");
    // Removed between the two opens: retry.
    if (error != ENOENT) return std::move(found).error();
  }
}

Result<AppendedFile> open_own_append(const std::string& path, const FileLike& like) {
  // Retry when the name vanishes between lstat and open; give up if it
  // keeps changing.
  SystemError last = error_of(ENOENT, "open", path);
  for (int tries = 0; tries < 100; ++tries) {
    Result<Fd> made = create_exclusively(path, exactly(path, like.mode, like.uid, like.gid));
    if (made) return AppendedFile{std::move(*made), 0, true};
    if (made.error().code != EEXIST) return std::move(made).error();
    // lstat before open, so that a device or FIFO is never opened at all.
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
      last = last_error("stat", path);
      if (last.missing()) continue;
      return last;
    }
    if (S_ISDIR(st.st_mode)) return error_of(EISDIR, "open", path);
    if (!S_ISREG(st.st_mode)) return refusal_of("open", path, not_a_file(st.st_mode));
    Result<Fd> found = open_fd(path, kFoundFlags);
    if (!found) {
      last = std::move(found).error();
      if (last.missing()) continue;
      if (last.code == ELOOP) return refusal_of("open", path, not_a_file(S_IFLNK));
      return last;
    }
    const Result<struct stat> checked = regular_file(*found, path, true);
    if (!checked) return checked.error();
    const unsigned owner = static_cast<unsigned>(checked->st_uid);
    if (owner != static_cast<unsigned>(::geteuid()) && owner != 0 && owner != like.uid)
      return refusal_of("open", path, "owned by " + user_name(owner));
    const int flags = ::fcntl(found->get(), F_GETFL);
    if (flags >= 0) ::fcntl(found->get(), F_SETFL, flags & ~O_NONBLOCK);
    const unsigned bits = static_cast<unsigned>(checked->st_mode) & 07777;
    if ((bits & 0777 & ~like.mode) != 0) ::fchmod(found->get(), bits & (07000 | like.mode));
    return AppendedFile{std::move(*found), static_cast<std::uint64_t>(checked->st_size), false};
  }
  return last;
}

Result<ReplaceTarget> facts_of(const Fd& file) {
  struct stat st {};
  if (::fstat(file.get(), &st) != 0) return last_error("stat");
  ReplaceTarget facts;
  facts.mode = st.st_mode & 07777;
  facts.uid = st.st_uid;
  facts.gid = st.st_gid;
  return facts;
}

}  // namespace logweed::platform
