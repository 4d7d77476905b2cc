/*
 * Judges files, directories and symbolic links by who owns them and who may write to them, and
 * reads a file only after such checks. The judgements on an Ownership value look only at its
 * owner, group and mode, which ownership_of takes from a descriptor or a path. For a directory the
 * ACL is consulted only when owner and mode show no other writer, and directory_others_may_change
 * repeats this for the directories above a path. read_trusted_file checks the link chain by name
 * first, then opens, and does the remaining checks and the reading through that one descriptor.
 */
#include "platform/file_trust.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "platform/accounts.h"
#include "platform/file_attributes.h"
#include "platform/fs.h"

namespace logweed::platform {

namespace {

Ownership from_stat(const struct stat& st) {
  return Ownership{static_cast<unsigned>(st.st_uid), static_cast<unsigned>(st.st_gid),
                   static_cast<unsigned>(st.st_mode)};
}

std::string owned_by(unsigned uid) { return "owned by " + user_name(uid); }

bool read_link(const std::string& path, std::string& target) {
  std::string buf(256, '\0');
  for (;;) {
    const ssize_t n = ::readlink(path.c_str(), buf.data(), buf.size());
    if (n < 0) return false;
    // readlink cuts a long target without an error, so a full buffer may hold only part of it. A
    // target of exactly 256 bytes therefore takes a second round with 512.
    if (static_cast<std::size_t>(n) < buf.size()) {
      buf.resize(static_cast<std::size_t>(n));
      target = buf;
      return true;
    }
    buf.resize(buf.size() * 2);
  }
}

}  // namespace

Result<Ownership> ownership_of(const Fd& file) {
  struct stat st {};
  if (::fstat(file.get(), &st) != 0) return last_error("stat");
  return from_stat(st);
}

Result<Ownership> ownership_of(const std::string& path, bool follow) {
  struct stat st {};
  if ((follow ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) return last_error("stat", path);
  return from_stat(st);
}

unsigned running_user() { return static_cast<unsigned>(::geteuid()); }

std::vector<unsigned> running_groups() {
  // getgroups need not include the effective group, so it is put in first; it may then appear
  // twice, which does not matter to a membership search.
  std::vector<unsigned> groups{static_cast<unsigned>(::getegid())};
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return groups;
  std::vector<gid_t> others(static_cast<std::size_t>(count));
  const int got = ::getgroups(count, others.data());
  for (int i = 0; i < got; ++i) groups.push_back(static_cast<unsigned>(others[static_cast<std::size_t>(i)]));
  return groups;
}

std::string user_name(unsigned uid) {
  passwd pw{};
  passwd* found = nullptr;
  std::vector<char> buf(16384);
  // For a uid without an entry the call can return 0 and leave found null, so both are tested
  // before the name is used.
  if (::getpwuid_r(static_cast<uid_t>(uid), &pw, buf.data(), buf.size(), &found) == 0 && found != nullptr)
    return found->pw_name;
  return "uid " + std::to_string(uid);
}

std::string group_name(unsigned gid) {
  group gr{};
  group* found = nullptr;
  std::vector<char> buf(16384);
  if (::getgrgid_r(static_cast<gid_t>(gid), &gr, buf.data(), buf.size(), &found) == 0 && found != nullptr)
    return found->gr_name;
  return "gid " + std::to_string(gid);
}

std::string untrusted_file_reason(const Ownership& file, unsigned user) {
  // The first reason that applies is the one returned: a file of another user's that is also
  // writable by others is reported by its owner alone.
  if (!S_ISREG(file.mode)) return "is not a regular file";
  if (file.uid != user && file.uid != 0) return owned_by(file.uid);
  // Root's group, and the user's own, let in nobody the run does not trust.
  if ((file.mode & S_IWGRP) != 0 && file.gid != 0 && !is_own_group(file.gid, user))
    return "writable by its group " + group_name(file.gid);
  if ((file.mode & S_IWOTH) != 0) return "writable by others";
  return {};
}

OtherWriters other_writers_of(const Ownership& directory) {
  // A non-root owner can chmod the directory and delete anything even in a
  // sticky one, so it counts as a writer whatever the mode bits say.
  if (directory.uid != 0) return {OtherWriters::Kind::Owner, user_name(directory.uid)};
  // Only root's directories get this far. With mode 1777 the answer is None; with 0777 the next
  // test gives Everyone, before the group is considered.
  if ((directory.mode & S_ISVTX) != 0) return {};
  if ((directory.mode & S_IWOTH) != 0) return {OtherWriters::Kind::Everyone, {}};
  if ((directory.mode & S_IWGRP) != 0 && directory.gid != 0)
    return {OtherWriters::Kind::Group, group_name(directory.gid)};
  return {};
}

OtherWriters acl_writers_in(std::string_view acl, std::optional<unsigned> besides_user) {
  // Linux xattr ACL layout: a 4-byte version, then 8-byte entries of tag
  // (2 bytes), permissions (2) and id (4), all little-endian.
  constexpr std::size_t kHeader = 4, kEntry = 8;
  constexpr unsigned kNamedUser = 0x02, kNamedGroup = 0x08, kMask = 0x10, kWrite = 0x02;
  const auto number = [&acl](std::size_t at, std::size_t bytes) {
    unsigned value = 0;
    // Goes from the last byte to the first, as the lowest comes first in the value: the bytes E8
    // 03 00 00 give 0x3E8, which is 1000.
    for (std::size_t i = bytes; i-- > 0;) value = value << 8 | static_cast<unsigned char>(acl[at + i]);
    return value;
  };
  bool mask_writes = true;  // an ACL without a mask entry has no named entries
  OtherWriters named;
  // The bound keeps number inside the value: an empty ACL, or an incomplete entry at the end, is
  // not read.
  for (std::size_t at = kHeader; at + kEntry <= acl.size(); at += kEntry) {
    const unsigned tag = number(at, 2), perm = number(at + 2, 2), id = number(at + 4, 4);
    // Stands before the skip below, so that the mask is still seen after a writer has been found.
    // Whether that writer counts is decided only after the loop.
    if (tag == kMask) mask_writes = (perm & kWrite) != 0;
    if ((perm & kWrite) == 0 || id == 0 || named.kind != OtherWriters::Kind::None) continue;
    // Without a besides_user the optional is empty and differs from every id, so no named user is
    // exempt.
    if (tag == kNamedUser && id != besides_user) named = {OtherWriters::Kind::Owner, user_name(id)};
    if (tag == kNamedGroup) named = {OtherWriters::Kind::Group, group_name(id)};
  }
  return mask_writes ? named : OtherWriters{};
}

Result<OtherWriters> other_writers_of_directory(const std::string& path) {
  const Result<Ownership> o = ownership_of(path, true);
  if (!o) return o.error();
  OtherWriters writers = other_writers_of(*o);
  if (writers.kind != OtherWriters::Kind::None || (o->mode & S_ISVTX) != 0) return writers;
  // Read whole: an ACL too long for a fixed buffer must not pass for none.
  const Result<std::vector<char>> acl = read_attribute(path, "system.posix_acl_access", true);
  // A directory without an ACL comes back as an error too (ENODATA); the answer is then the None
  // found from owner and mode.
  if (!acl || acl->empty()) return writers;
  return acl_writers_in(std::string_view(acl->data(), acl->size()));
}

std::string writers_phrase(const OtherWriters& writers) {
  // None gets the same words as Everyone, so a caller has to look at the kind before asking for
  // the phrase.
  switch (writers.kind) {
    case OtherWriters::Kind::Owner: return "writable by " + writers.name;
    case OtherWriters::Kind::Group: return "writable by group " + writers.name;
    case OtherWriters::Kind::Everyone:
    case OtherWriters::Kind::None: break;
  }
  return "writable by others";
}

namespace {

std::optional<WritableDirectory> first_changeable_above(const std::string& path) {
  // Nearest first: for /srv/log/a it looks at /srv/log, /srv and then /, and stops at the first
  // with another writer.
  for (std::string directory = directory_of(path);; directory = directory_of(directory)) {
    const auto writers = other_writers_of_directory(directory);
    if (writers && writers->kind != OtherWriters::Kind::None) return WritableDirectory{directory, *writers};
    if (directory == "/" || directory == ".") return std::nullopt;
  }
}

}  // namespace

std::optional<WritableDirectory> directory_others_may_change(const std::string& path) {
  // The path is walked as given before links are resolved, since whoever may change a directory
  // holding a link can point that link elsewhere.
  if (auto found = first_changeable_above(path)) return found;
  // Owned at once: the copy into a string below may throw.
  const std::unique_ptr<char, void (*)(void*)> real(::realpath(path.c_str(), nullptr), std::free);
  if (!real) return std::nullopt;
  const std::string resolved = real.get();
  // An unchanged path has the same directories above it, so a second walk would find nothing new.
  return resolved == path ? std::nullopt : first_changeable_above(resolved);
}

bool may_give_owner_and_group(unsigned uid, unsigned gid, unsigned user, const std::vector<unsigned>& groups) {
  if (user == 0) return true;
  // With user 1000 in groups 1000 and 20, 1000:20 is allowed, 0:20 and 1000:30 are not.
  return uid == user && std::find(groups.begin(), groups.end(), gid) != groups.end();
}

Result<std::string> read_trusted_file(const std::string& path) {
  if (std::string link = untrusted_link_reason(path); !link.empty())
    return refusal_of("open", path, std::move(link) + "; not followed");
  // O_NONBLOCK: a FIFO planted under the name would otherwise block open().
  Result<Fd> opened = open_fd(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (!opened) return std::move(opened).error();
  const Result<Ownership> o = ownership_of(*opened);
  // Rebuilt to add the path, which the check by descriptor does not know.
  if (!o) return SystemError{o.error().code, o.error().op, path, {}};
  std::string untrusted = untrusted_file_reason(*o, running_user());
  if (!untrusted.empty()) return refusal_of("open", path, std::move(untrusted));
  // Read straight into a string of the file's size and a little more
  // (where the end is seen, and what a caller may add without moving it):
  // one grown by appending would take up to twice the file's room, and
  // three times while it moves.
  constexpr std::size_t kSpare = 64;
  std::string text;
  struct stat st {};
  // The size only sets how much room is reserved; reading goes on until read returns 0, so a file
  // that grows meanwhile is not cut short.
  if (::fstat(opened->get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
    text.reserve(static_cast<std::size_t>(st.st_size) + kSpare);
  std::size_t used = 0;
  for (;;) {
    // Room is added only when the text is full. A file of 100000 bytes reserves at least 100064;
    // the first pass makes that the size, and after 100000 bytes the spare part lets read report
    // the end without growing the string.
    if (used == text.size()) text.resize(std::max(text.capacity(), used + 65536));
    const ssize_t n = ::read(opened->get(), text.data() + used, text.size() - used);
    if (n > 0) {
      used += static_cast<std::size_t>(n);
    } else if (n == 0) {
      text.resize(used);
      return text;
    } else if (errno != EINTR) {
      return last_error("read", path);
    }
  }
}

std::string untrusted_path_reason(const std::string& path) {
  const Result<Ownership> o = ownership_of(path, true);
  if (!o) return o.error().reason();
  return untrusted_file_reason(*o, running_user());
}

std::string untrusted_link_reason(const std::string& path) {
  const unsigned user = running_user();
  std::string at = path;
  // Linux's limit on symbolic links followed in one path lookup.
  constexpr int kMostLinks = 40;
  for (int hops = 0; hops < kMostLinks; ++hops) {
    struct stat st {};
    // The chain ends at the first name that is not a link or cannot be looked at; a missing file
    // is left for the caller's open to report.
    if (::lstat(at.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return {};
    if (st.st_uid != user && st.st_uid != 0) {
      const std::string link = "a symbolic link " + owned_by(static_cast<unsigned>(st.st_uid));
      return hops == 0 ? "is " + link : "leads through " + at + ", " + link;
    }
    std::string target;
    if (!read_link(at, target) || target.empty()) return {};
    // A relative target counts from the link's own directory: ../b read from /srv/a becomes
    // /srv/../b, and the next lstat resolves the dots.
    at = target.front() == '/' ? target : directory_of(at) + "/" + target;
  }
  return {};
}

}  // namespace logweed::platform
