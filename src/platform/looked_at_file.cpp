#include "platform/looked_at_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <string>

namespace logweed::platform {

namespace {

LookedAtFile from_stat(const struct stat& st) {
  LookedAtFile f;
  f.identity = FileIdentity{static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino),
                            static_cast<std::uint64_t>(st.st_size)};
  f.ownership =
      Ownership{static_cast<unsigned>(st.st_uid), static_cast<unsigned>(st.st_gid), static_cast<unsigned>(st.st_mode)};
  f.links = static_cast<std::uint64_t>(st.st_nlink);
  return f;
}

}  // namespace

bool LookedAtFile::is_link() const { return S_ISLNK(ownership.mode); }
bool LookedAtFile::is_regular() const { return S_ISREG(ownership.mode); }

Result<LookedAtFile> look_at(const std::string& path) {
  Result<Fd> at = open_fd(path, O_PATH | O_NOFOLLOW);
  if (!at) return std::move(at).error();
  struct stat st {};
  if (::fstat(at->get(), &st) != 0) return last_error("stat", path);
  return from_stat(st);
}

Result<LookedAtFile> look_at_through_trusted_links(const std::string& path) {
  Result<LookedAtFile> first = look_at(path);
  if (!first || !S_ISLNK(first->ownership.mode)) return first;
  std::string untrusted = untrusted_link_reason(path);
  if (!untrusted.empty()) return refusal_of("open", path, std::move(untrusted));
  const std::unique_ptr<char, void (*)(void*)> real(::realpath(path.c_str(), nullptr), std::free);
  if (!real) return last_error("open", path);
  return look_at(std::string(real.get()));
}

std::string not_a_regular_file(unsigned mode) {
  if (S_ISLNK(mode)) return "is a symbolic link, not followed";
  if (S_ISDIR(mode)) return "is a directory, not a file";
  if (S_ISFIFO(mode)) return "is a FIFO, not a file";
  if (S_ISSOCK(mode)) return "is a socket, not a file";
  if (S_ISCHR(mode)) return "is a character device, not a file";
  if (S_ISBLK(mode)) return "is a block device, not a file";
  return "is not a regular file";
}

Result<Fd> open_looked_at(const std::string& path, const LookedAtFile& looked) {
  Result<Fd> opened = open_fd(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
  if (!opened) {
    if (opened.error().code == ELOOP) return refusal_of("open", path, not_a_regular_file(S_IFLNK));
    return opened;
  }
  struct stat st {};
  if (::fstat(opened->get(), &st) != 0) return last_error("stat", path);
  const LookedAtFile now = from_stat(st);
  if (!(now.identity == looked.identity) || now.ownership.uid != looked.ownership.uid)
    return refusal_of("open", path, "was replaced by another file while the run changed user");
  return opened;
}

Result<std::string> read_whole(const Fd& file, const std::string& path, std::uint64_t most) {
  std::string text;
  char chunk[16384];
  for (;;) {
    const ssize_t n = ::read(file.get(), chunk, sizeof chunk);
    if (n > 0) {
      text.append(chunk, static_cast<std::size_t>(n));
      if (text.size() > most) return refusal_of("read", path, "is larger than " + std::to_string(most) + " bytes");
    } else if (n == 0) {
      return text;
    } else if (errno != EINTR) {
      return last_error("read", path);
    }
  }
}

}  // namespace logweed::platform
