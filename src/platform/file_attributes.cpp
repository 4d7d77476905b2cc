/*
 * Copies selected extended attributes from a path to an open file. The names come as one
 * NUL-separated list, which copy_kept_attributes cuts apart and filters before it reads each value
 * and sets it on the target. Names and values are both fetched in two calls, one for the size and
 * one for the data. A failed attribute does not end the loop: the first error is held and returned
 * after the last name.
 */
#include "platform/file_attributes.h"

#include <sys/xattr.h>

#include <cerrno>
#include <string_view>
#include <vector>

namespace logweed::platform {

namespace {

constexpr std::string_view kAccessAcl = "system.posix_acl_access";
constexpr std::string_view kUserPrefix = "user.";

// Lists a file's attribute names, NUL-separated.
Result<std::string> list_names(const std::string& path) {
  for (;;) {
    const ssize_t size = ::llistxattr(path.c_str(), nullptr, 0);
    if (size < 0) return last_error("list attributes", path);
    std::string names(static_cast<std::size_t>(size), '\0');
    // Returned here because a second call with size 0 would be another size query, not a read.
    if (size == 0) return names;
    const ssize_t got = ::llistxattr(path.c_str(), names.data(), names.size());
    if (got >= 0) {
      names.resize(static_cast<std::size_t>(got));
      return names;
    }
    if (errno != ERANGE)
      return last_error("list attributes", path);  // ERANGE: the list grew since the size query: retry
  }
}

}  // namespace

Result<std::vector<char>> read_attribute(const std::string& path, const std::string& name, bool follow) {
  const auto get = follow ? ::getxattr : ::lgetxattr;
  for (;;) {
    const ssize_t size = get(path.c_str(), name.c_str(), nullptr, 0);
    if (size < 0) return last_error("read attribute", path);
    std::vector<char> value(static_cast<std::size_t>(size));
    if (size == 0) return value;
    const ssize_t got = get(path.c_str(), name.c_str(), value.data(), value.size());
    if (got >= 0) {
      // The value may have shrunk since the size query; the unused tail is cut off.
      value.resize(static_cast<std::size_t>(got));
      return value;
    }
    if (errno != ERANGE) return last_error("read attribute", path);  // ERANGE: it grew since the size query: retry
  }
}

bool is_kept_attribute(const std::string& name) {
  // The length test turns down the bare prefix: "user." fails, "user.a" passes.
  return name == kAccessAcl || (name.size() > kUserPrefix.size() && name.starts_with(kUserPrefix));
}

Status copy_kept_attributes(const std::string& from, const Fd& to) {
  const Result<std::string> names = list_names(from);
  if (!names) {
    if (names.error().code == ENOTSUP) return {};  // no xattr support: nothing to copy
    return names.error();
  }
  std::optional<SystemError> first;
  for (std::size_t at = 0; at < names->size();) {
    const std::size_t end = names->find('\0', at);
    const std::string name = names->substr(at, end == std::string::npos ? std::string::npos : end - at);
    // For "user.a", NUL, "user.b", NUL: the first NUL is at 6, so the next name starts at 7; after
    // the second, at 13, the position is 14, the list's size, and the loop ends.
    at = end == std::string::npos ? names->size() : end + 1;
    if (!is_kept_attribute(name)) continue;
    Result<std::vector<char>> value = read_attribute(from, name, false);
    if (!value) {
      // ENODATA: removed since the listing; skip it.
      if (value.error().code != ENODATA && !first) first = std::move(value).error();
      continue;
    }
    // The call stands before the test of first, so it is made even after an earlier failure.
    if (::fsetxattr(to.get(), name.c_str(), value->data(), value->size(), 0) != 0 && !first)
      first = last_error("set attribute", from);
  }
  if (first) return *first;
  return {};
}

}  // namespace logweed::platform
