// A private directory under /tmp for any test that needs one: created with
// a unique name, and removed with its contents at the end (file systems
// mounted inside it are unmounted first).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace logweed::test_support {

class Scratch {
 public:
  // The directory is mode 0755, so that a run as another user may enter it,
  // and named by its canonical path, as the program names its current
  // directory. Sets the test's umask to 022: the program uses no
  // configuration file that its group may write.
  Scratch();
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  [[nodiscard]] const std::string& dir() const { return dir_; }
  [[nodiscard]] std::string path(const std::string& name) const { return dir_ + "/" + name; }

  // The file's bytes, its directories made as needed; throws when that fails.
  void write(const std::string& name, std::string_view bytes) const;
  // The file's bytes; empty when it cannot be read.
  [[nodiscard]] std::string read(const std::string& name) const;
  // Anything by that name, a dangling link too.
  [[nodiscard]] bool exists(const std::string& name) const;
  // The names in the directory, sorted.
  [[nodiscard]] std::vector<std::string> listing() const;

  // Mounts a tmpfs at dir/name (made if missing); false when it cannot be
  // mounted here (not root, no mount namespace).
  bool mount_tmpfs(const std::string& name, const std::string& options);
  bool remount_read_only(const std::string& name);
  // Makes dir/from visible at dir/to as well (a mount of its own).
  bool bind_mount(const std::string& from, const std::string& to);
  void unmount(const std::string& name);

 private:
  std::string dir_;
  std::vector<std::string> mounts_;
};

}  // namespace logweed::test_support
