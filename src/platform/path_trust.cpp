#include "platform/path_trust.h"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <vector>

namespace logweed::platform {

namespace {

// A named user or group of the directory's access list with write
// permission, unless the mask clears it. Read whole: an access list too
// long for a fixed buffer must not pass for none.
OtherWriters acl_writers_besides(const Directory& dir, unsigned user) {
  std::vector<char> acl(256);
  for (;;) {
    const ssize_t n = ::fgetxattr(dir.fd().get(), "system.posix_acl_access", acl.data(), acl.size());
    if (n >= 0) {
      acl.resize(static_cast<std::size_t>(n));
      break;
    }
    if (errno != ERANGE) return {};  // no access list (ENODATA) or none possible (ENOTSUP)
    acl.resize(acl.size() * 4);
  }
  return acl_writers_in(std::string_view(acl.data(), acl.size()), user);
}

OtherWriters mode_writers_besides(const FileStat& facts, unsigned user) {
  if (facts.uid != 0 && facts.uid != user) return {OtherWriters::Kind::Owner, user_name(facts.uid)};
  if ((facts.mode & S_IWOTH) != 0) return {OtherWriters::Kind::Everyone, {}};
  if ((facts.mode & S_IWGRP) != 0 && facts.gid != 0) return {OtherWriters::Kind::Group, group_name(facts.gid)};
  return {};
}

// The parts of an absolute path ("/var/log/binkd" gives var, log, binkd).
std::vector<std::string> parts_of(const std::string& path) {
  std::vector<std::string> parts;
  std::size_t at = 0;
  while (at < path.size()) {
    const std::size_t slash = path.find('/', at);
    const std::size_t end = slash == std::string::npos ? path.size() : slash;
    if (end > at) parts.push_back(path.substr(at, end - at));
    at = end + 1;
  }
  return parts;
}

}  // namespace

OtherWriters writers_besides(const Directory& dir, unsigned user) {
  const Result<FileStat> facts = dir.facts();
  if (!facts) return {OtherWriters::Kind::Everyone, {}};
  OtherWriters writers = mode_writers_besides(*facts, user);
  if (writers.kind != OtherWriters::Kind::None) return writers;
  return acl_writers_besides(dir, user);
}

std::optional<WritableDirectory> directory_on_the_way(const std::string& path) {
  if (path.empty() || path.front() != '/') return std::nullopt;
  Result<Directory> at = Directory::open("/");
  if (!at) return std::nullopt;
  const std::vector<std::string> parts = parts_of(path);
  for (std::size_t i = 0;; ++i) {
    const OtherWriters writers = writers_besides(*at, 0);
    if (writers.kind != OtherWriters::Kind::None) {
      // In a sticky directory of root's, only root may rename or remove
      // root's names: what follows is safe when it is root's.
      const Result<FileStat> facts = at->facts();
      const bool sticky = facts && facts->uid == 0 && (facts->mode & S_ISVTX) != 0;
      const Result<FileStat> next = i < parts.size() ? at->look_at(parts[i]) : Result<FileStat>(FileStat{});
      if (!sticky || !next || next->uid != 0) return WritableDirectory{at->path(), writers};
    }
    if (i == parts.size()) return std::nullopt;
    Result<Directory> below = at->open_directory(parts[i]);
    if (!below) return std::nullopt;  // the file itself, or a link: the walk ends here
    at = std::move(below);
  }
}

}  // namespace logweed::platform
