#include "support/scratch.h"

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

#include "support/test_files.h"

namespace fs = std::filesystem;

namespace logweed::test_support {

Scratch::Scratch() {
  // The program refuses a LOGWEED.CFG or an archiver that its group may
  // write; under a umask of 002 (a Debian user's, with a group of their
  // own) every file a test makes would be one. Tests make their files as
  // a sysop does.
  ::umask(022);
  char tmpl[] = "/tmp/logweed-test-XXXXXX";
  if (::mkdtemp(tmpl) == nullptr) throw std::runtime_error("mkdtemp failed");
  dir_ = fs::canonical(tmpl).string();
  fs::permissions(dir_, fs::perms(0755));
}

Scratch::~Scratch() {
  for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) ::umount2(it->c_str(), MNT_DETACH);
  // A test may have taken its own permissions away from what it made.
  std::error_code ec;
  fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
  for (auto& entry : fs::recursive_directory_iterator(dir_, fs::directory_options::skip_permission_denied, ec)) {
    if (!entry.is_symlink(ec)) fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(dir_, ec);
}

void Scratch::write(const std::string& name, std::string_view bytes) const {
  fs::create_directories(fs::path(path(name)).parent_path());
  spit(path(name), bytes);
}

std::string Scratch::read(const std::string& name) const { return slurp(path(name)); }

bool Scratch::exists(const std::string& name) const { return test_support::exists(path(name)); }

std::vector<std::string> Scratch::listing() const { return names_in(dir_); }

bool Scratch::mount_tmpfs(const std::string& name, const std::string& options) {
  const std::string where = path(name);
  ::mkdir(where.c_str(), 0755);
  if (::mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) != 0) return false;
  mounts_.push_back(where);
  return true;
}

bool Scratch::remount_read_only(const std::string& name) {
  return ::mount(nullptr, path(name).c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

bool Scratch::bind_mount(const std::string& from, const std::string& to) {
  const std::string where = path(to);
  if (::mount(path(from).c_str(), where.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
  mounts_.push_back(where);
  return true;
}

void Scratch::unmount(const std::string& name) {
  const std::string where = path(name);
  ::umount2(where.c_str(), MNT_DETACH);
  mounts_.erase(std::remove(mounts_.begin(), mounts_.end(), where), mounts_.end());
}

}  // namespace logweed::test_support
