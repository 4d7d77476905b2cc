#include "platform/file_identity.h"

#include <sys/stat.h>

namespace logweed::platform {

namespace {
void fill(const struct stat& st, FileIdentity& id) {
  id.dev = static_cast<std::uint64_t>(st.st_dev);
  id.ino = static_cast<std::uint64_t>(st.st_ino);
  id.size = static_cast<std::uint64_t>(st.st_size);
}
}  // namespace

bool identity_of(int fd, FileIdentity& id) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  fill(st, id);
  return true;
}

bool identity_of(const std::string& path, bool follow, FileIdentity& id) {
  struct stat st {};
  if ((follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) return false;
  fill(st, id);
  return true;
}

bool names_file(const std::string& path, bool follow, int fd) {
  FileIdentity by_name, by_fd;
  return identity_of(path, follow, by_name) && identity_of(fd, by_fd) && by_name == by_fd;
}

}  // namespace logweed::platform
