#include "platform/file_identity.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

namespace logweed::platform {

namespace {

constexpr std::int64_t kNsPerSecond = 1000000000;

FileIdentity identity_in(const struct statx& st) {
  // The device number as stat gives it, so identities compare with its facts.
  FileIdentity id{static_cast<std::uint64_t>(makedev(st.stx_dev_major, st.stx_dev_minor)), st.stx_ino, st.stx_size, 0};
  // Where the file system keeps no birth time, statx leaves it out.
  if ((st.stx_mask & STATX_BTIME) != 0)
    id.birth_ns = static_cast<std::int64_t>(st.stx_btime.tv_sec) * kNsPerSecond + st.stx_btime.tv_nsec;
  return id;
}

// statx, asking for the birth time besides what stat gives.
Result<FileIdentity> statx_of(int directory, const char* path, int flags, const std::string& shown) {
  struct statx st {};
  if (::statx(directory, path, flags, STATX_BASIC_STATS | STATX_BTIME, &st) != 0) return last_error("stat", shown);
  return identity_in(st);
}

}  // namespace

Result<FileIdentity> identity_of(const Fd& file) { return statx_of(file.get(), "", AT_EMPTY_PATH, ""); }

Result<FileIdentity> identity_of(const std::string& path, bool follow) {
  return statx_of(AT_FDCWD, path.c_str(), follow ? 0 : AT_SYMLINK_NOFOLLOW, path);
}

Result<FileIdentity> identity_of(const Directory& dir, const std::string& name) {
  return statx_of(dir.fd().get(), name.c_str(), AT_SYMLINK_NOFOLLOW, name);
}

bool names_file(const std::string& path, bool follow, const Fd& file) {
  const auto by_name = identity_of(path, follow);
  const auto by_fd = identity_of(file);
  return by_name && by_fd && *by_name == *by_fd;
}

}  // namespace logweed::platform
