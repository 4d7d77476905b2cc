#include "platform/appended_file.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace logweed::platform {

namespace {

constexpr int kAppendFlags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;

// Returns fd if it is a regular file; otherwise closes it and returns -1
// with errno EINVAL (or fstat's errno).
int regular_or_closed(int fd) {
  struct stat st {};
  const bool stated = ::fstat(fd, &st) == 0;
  if (stated && S_ISREG(st.st_mode)) return fd;
  const int err = stated ? EINVAL : errno;
  ::close(fd);
  errno = err;
  return -1;
}

}  // namespace

int open_appended_file(const std::string& path, const ReplaceTarget& like, bool& created) {
  const unsigned mode = like.mode & 0777;
  for (;;) {
    created = false;
    int fd = ::open(path.c_str(), kAppendFlags | O_CREAT | O_EXCL, mode);
    if (fd >= 0) {
      created = true;
      ReplaceTarget exact = like;
      exact.mode = mode;
      take_mode_and_owner(fd, exact);
      return fd;
    }
    if (errno != EEXIST) return -1;
    fd = ::open(path.c_str(), kAppendFlags);
    if (fd >= 0) return regular_or_closed(fd);
    // Removed between the two opens: retry.
    if (errno != ENOENT) return -1;
  }
}

bool facts_of(int fd, ReplaceTarget& facts) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  facts.mode = st.st_mode & 07777;
  facts.uid = st.st_uid;
  facts.gid = st.st_gid;
  return true;
}

}  // namespace logweed::platform
