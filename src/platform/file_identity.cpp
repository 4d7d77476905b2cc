#include "platform/file_identity.h"

#include <sys/stat.h>

namespace logweed::platform {

namespace {
FileIdentity identity_in(const struct stat& st) {
  return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
          static_cast<std::uint64_t>(st.st_size)};
}
}  // namespace

Result<FileIdentity> identity_of(const Fd& file) {
  struct stat st {};
  if (::fstat(file.get(), &st) != 0) return last_error("stat");
  return identity_in(st);
}

Result<FileIdentity> identity_of(const std::string& path, bool follow) {
  struct stat st {};
  if ((follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) return last_error("stat", path);
  return identity_in(st);
}

bool names_file(const std::string& path, bool follow, const Fd& file) {
  const auto by_name = identity_of(path, follow);
  const auto by_fd = identity_of(file);
  return by_name && by_fd && *by_name == *by_fd;
}

}  // namespace logweed::platform
