/*
 * Reads, writes, lists and compares files for the tests. Reading and listing answer a missing file
 * or directory with an empty result, while writing and copying throw. The snapshot takes file
 * contents through the same reader, and two snapshots compare equal when nothing they record has
 * changed.
 */
#include "support/test_files.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

namespace logweed::test_support {

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::string s;
  if (!in) return s;
  // Room for the size the file tells, then on to its end: a file may tell
  // none (/proc) or grow meanwhile.
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  if (!ec) s.reserve(static_cast<std::size_t>(size));
  // The last read comes up short and fails, yet its bytes count: 70,000 bytes arrive as 65,536 and
  // then 4,464.
  char buf[1 << 16];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) s.append(buf, static_cast<std::size_t>(in.gcount()));
  return s;
}

void spit(const std::string& path, std::string_view bytes) {
  // Truncates in place, so an existing file keeps its inode and mode.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

bool exists(const std::string& path) {
  struct stat st {};
  // lstat looks at a link itself; stat would follow it and miss a dangling one.
  return ::lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  if (DIR* d = ::opendir(dir.c_str())) {
    while (const dirent* e = ::readdir(d)) {
      const std::string n = e->d_name;
      if (n != "." && n != "..") names.push_back(n);
    }
    ::closedir(d);
  }
  std::sort(names.begin(), names.end());
  return names;
}

void copy_file(const std::string& from, const std::string& to) {
  std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
}

std::vector<std::string> work_files_in(const std::string& dir) {
  std::vector<std::string> found;
  for (const auto& n : names_in(dir)) {
    // "TMP" and ".$$$" make 7 characters, so a longer name has at least one between them.
    if (n.size() > 7 && n.compare(0, 3, "TMP") == 0 && n.compare(n.size() - 4, 4, ".$$$") == 0) found.push_back(n);
  }
  return found;
}

std::map<std::string, std::string> tree_snapshot(const std::string& dir) {
  namespace fs = std::filesystem;
  std::map<std::string, std::string> files;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); it != fs::recursive_directory_iterator(); ++it) {
    const std::string path = it->path().string();
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) continue;
    std::ostringstream kind;
    // The mode is in octal with the file type in front, 100644 for a plain 0644 file. Times are
    // not recorded, so a mere touch goes unseen, but a file replaced by an identical one shows by
    // its inode.
    kind << std::oct << st.st_mode << std::dec << " " << st.st_uid << ":" << st.st_gid << " " << st.st_ino << " "
         << st.st_nlink;
    if (S_ISREG(st.st_mode)) {
      const std::string bytes = slurp(path);
      kind << " " << bytes.size() << " bytes #" << std::hash<std::string>{}(bytes);
    } else if (S_ISLNK(st.st_mode)) {
      kind << " -> " << fs::read_symlink(path, ec).string();
    }
    // With dir "/tmp/x", the file "/tmp/x/a/b" gets the key "/a/b".
    files[path.substr(dir.size())] = kind.str();
  }
  return files;
}

}  // namespace logweed::test_support
