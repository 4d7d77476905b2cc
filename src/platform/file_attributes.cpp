#include "platform/file_attributes.h"

#include <cerrno>
#include <string_view>
#include <sys/xattr.h>
#include <vector>

namespace logweed::platform {

namespace {

constexpr std::string_view kAccessAcl = "system.posix_acl_access";
constexpr std::string_view kUserPrefix = "user.";

// Lists a file's attribute names, NUL-separated; false with errno set.
bool list_names(const std::string& path, std::string& names) {
  for (;;) {
    const ssize_t size = ::llistxattr(path.c_str(), nullptr, 0);
    if (size < 0) return false;
    names.assign(static_cast<std::size_t>(size), '\0');
    if (size == 0) return true;
    const ssize_t got = ::llistxattr(path.c_str(), names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<std::size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;  // the list grew since the size query: retry
  }
}

}  // namespace

bool read_attribute(const std::string& path, const std::string& name, bool follow, std::vector<char>& value) {
  const auto get = follow ? ::getxattr : ::lgetxattr;
  for (;;) {
    const ssize_t size = get(path.c_str(), name.c_str(), nullptr, 0);
    if (size < 0) return false;
    value.resize(static_cast<std::size_t>(size));
    if (size == 0) return true;
    const ssize_t got = get(path.c_str(), name.c_str(), value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<std::size_t>(got));
      return true;
    }
    if (errno != ERANGE) return false;  // it grew since the size query: retry
  }
}

bool is_kept_attribute(const std::string& name) {
  return name == kAccessAcl || (name.size() > kUserPrefix.size() && name.starts_with(kUserPrefix));
}

int copy_kept_attributes(const std::string& from, int to) {
  std::string names;
  if (!list_names(from, names)) return errno == ENOTSUP ? 0 : errno;  // no xattr support: nothing to copy
  int first_error = 0;
  std::vector<char> value;
  for (std::size_t at = 0; at < names.size();) {
    const std::size_t end = names.find('\0', at);
    const std::string name = names.substr(at, end == std::string::npos ? std::string::npos : end - at);
    at = end == std::string::npos ? names.size() : end + 1;
    if (!is_kept_attribute(name)) continue;
    // ENODATA: removed since the listing; skip it.
    if (!read_attribute(from, name, false, value)) {
      if (errno != ENODATA && first_error == 0) first_error = errno;
      continue;
    }
    if (::fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0 && first_error == 0) first_error = errno;
  }
  return first_error;
}

}  // namespace logweed::platform
