/*
 * Wraps system calls on paths and open files, giving errors as Result or Status, or an empty or
 * fallback value where the caller needs no reason. path_search, searched_directories and
 * first_passed_over all walk the list that candidates builds, so what is searched and what is
 * reported agree. The two makers of temporary names step a counter the caller owns and let the
 * exclusive create decide whether a name is free. The functions that read file contents use pread
 * and so leave the file's offset where it was.
 */
#include "platform/fs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/system_calls.h"

namespace logweed::platform {

namespace {

bool is_candidate(const std::string& path, SearchFor what) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  return what != SearchFor::Executable || ::access(path.c_str(), X_OK) == 0;
}

// The paths a search tries, in order.
std::vector<std::string> candidates(std::string_view name, SearchFor what) {
  std::vector<std::string> places;
  if (name.empty() || name.find_first_of("*?") != std::string_view::npos) return places;
  if (name.back() == '/') return places;
  const bool bare = name.find('/') == std::string_view::npos;
  const bool program = what == SearchFor::Executable;
  if (!(program && bare)) places.emplace_back(name);

  // Only the last part of the name is looked for in PATH: "tools/zip" is tried as given, then as
  // "zip" in each directory.
  const std::string_view file = name.substr(name.rfind('/') + 1);  // npos + 1 == 0
  const char* path_env = std::getenv("PATH");
  if (path_env == nullptr) return places;
  std::string_view dirs(path_env);
  // The loop ends after the entry with no colon behind it, so ":/bin" gives an empty entry and
  // "/bin", and "/bin:" gives "/bin" and an empty one.
  while (true) {
    const std::size_t colon = dirs.find(':');
    std::string dir(dirs.substr(0, colon));
    // An empty entry means the current directory and a relative one lies
    // under it: neither is searched for a program.
    if (program && (dir.empty() || dir.front() != '/')) {
      // From here on an empty dir marks an entry to skip.
      dir.clear();
    } else if (dir.empty()) {
      dir = ".";
    }
    if (!dir.empty()) places.push_back(dir + "/" + std::string(file));
    if (colon == std::string_view::npos) break;
    dirs.remove_prefix(colon + 1);
  }
  return places;
}

}  // namespace

std::optional<std::string> path_search(std::string_view name, SearchFor what, NameCase name_case) {
  for (const std::string& place : candidates(name, what)) {
    if (is_candidate(place, what)) return absolute_path(place);
    if (name_case == NameCase::Exact) continue;
    // The same place in another case, found through its directory's names.
    const std::size_t slash = place.rfind('/');
    // For "/zip" the slash is at 0, and the directory must be "/" rather than an empty string.
    const std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : place.substr(0, slash);
    const std::string file = place.substr(slash + 1);  // npos + 1 == 0
    const Result<Directory> opened = Directory::open(dir);
    if (!opened) continue;
    const std::optional<std::string> entry = opened->entry_ignoring_case(file);
    // An entry of exactly this name has already failed is_candidate above.
    if (!entry || *entry == file) continue;
    const std::string other = dir + "/" + *entry;
    if (is_candidate(other, what)) return absolute_path(other);
  }
  return std::nullopt;
}

std::vector<std::string> searched_directories(std::string_view name, SearchFor what) {
  std::vector<std::string> dirs;
  for (const std::string& place : candidates(name, what)) {
    std::string dir = absolute_path(directory_of(place));
    // Compared after being made absolute, so "." and the current directory's full path count as
    // one. The linear search keeps the order of the search.
    if (std::find(dirs.begin(), dirs.end(), dir) == dirs.end()) dirs.push_back(std::move(dir));
  }
  return dirs;
}

// Meant for use after path_search has failed: a candidate that is a good executable passes all the
// tests below and is stepped over without a word.
std::optional<PassedOver> first_passed_over(std::string_view name) {
  for (const std::string& place : candidates(name, SearchFor::Executable)) {
    struct stat st {};
    if (::stat(place.c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) return PassedOver{place, "is a directory"};
    if (!S_ISREG(st.st_mode)) return PassedOver{place, "is not a regular file"};
    if (::access(place.c_str(), X_OK) != 0) return PassedOver{place, "is not executable"};
  }
  return std::nullopt;
}

bool is_regular_file(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

Result<std::uint64_t> file_length(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return last_error("stat", path);
  return static_cast<std::uint64_t>(st.st_size);
}

Result<std::uint64_t> file_length(const Fd& file) {
  struct stat st {};
  if (::fstat(file.get(), &st) != 0) return last_error("stat");
  return static_cast<std::uint64_t>(st.st_size);
}

Status remove_file(const std::string& path) {
  // No path in the error: removals run in destructors, where a failure
  // must not allocate.
  if (::unlink(path.c_str()) != 0) return last_error("remove");
  return {};
}

namespace {

// getcwd fails once the current directory has been removed, but Linux still
// reports its last path through /proc/self/cwd, suffixed " (deleted)".
std::string deleted_current_directory() {
  std::string name(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/cwd", name.data(), name.size());
  // readlink cuts a long path without an error, so a result that fills the buffer may be
  // incomplete and is not used.
  if (n <= 0 || static_cast<std::size_t>(n) >= name.size() || name[0] != '/') return "the deleted current directory";
  name.resize(static_cast<std::size_t>(n));
  constexpr std::string_view kMark = " (deleted)";
  // "/tmp/x (deleted)" has 16 characters and the mark 10, which leaves "/tmp/x".
  if (name.size() > kMark.size() && name.compare(name.size() - kMark.size(), kMark.size(), kMark) == 0)
    name.resize(name.size() - kMark.size());
  return "the deleted directory " + name;
}

}  // namespace

Status check_regular_file(const std::string& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return last_error("stat", path);
  if (S_ISREG(st.st_mode)) return {};
  return refusal_of("stat", path, S_ISDIR(st.st_mode) ? "is a directory, not a file" : "not a regular file");
}

std::string current_directory() {
  std::string dir(4096, '\0');
  // ERANGE means the path did not fit: the buffer doubles, 4096 to 8192 and so on, until it does.
  while (::getcwd(dir.data(), dir.size()) == nullptr) {
    if (errno == ENOENT) return deleted_current_directory();
    if (errno != ERANGE) return ".";
    dir.resize(dir.size() * 2);
  }
  // getcwd ends the path with a zero byte; the rest of the buffer is cut off.
  dir.resize(std::strlen(dir.c_str()));
  return dir;
}

std::string own_program_path() {
  std::string path(4096, '\0');
  const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size());
  if (n <= 0 || static_cast<std::size_t>(n) >= path.size() || path[0] != '/') return {};
  path.resize(static_cast<std::size_t>(n));
  return path;
}

bool is_directory(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// Only the last slash counts: "a/b" gives "a", "/a" gives "/", and "a/" gives "a".
std::string directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string absolute_path(const std::string& path) {
  std::error_code ec;
  std::filesystem::path p = std::filesystem::absolute(path, ec);
  // On failure the path comes back as given, so it may still be relative.
  if (ec) return path;
  std::string text = p.lexically_normal().string();
  // Normalising "/a/b/." leaves "/a/b/", which is cut to "/a/b"; the root keeps its slash.
  if (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

std::string temp_file_name(std::uint16_t counter) { return "TMP" + std::to_string(counter) + ".$$$"; }

std::optional<char> last_byte(const Fd& file) {
  const auto size = file_length(file);
  if (!size || *size == 0) return std::nullopt;
  char c = 0;
  ssize_t n = 0;
  do {
    n = ::pread(file.get(), &c, 1, static_cast<off_t>(*size - 1));
  } while (n < 0 && errno == EINTR);
  // A read of 0 bytes means the file shrank after its length was taken.
  if (n != 1) return std::nullopt;
  return c;
}

Status sync_file(const Fd& file) {
  if (system_calls.fsync(file.get()) != 0) return last_error("fsync");
  return {};
}

Status seek_to_start(const Fd& file) {
  // lseek returns the new offset, so 0 is success here.
  if (::lseek(file.get(), 0, SEEK_SET) != 0) return last_error("seek");
  return {};
}

Status set_append(const Fd& file) {
  // F_SETFL replaces the status flags as a whole, so the present ones are read first and kept.
  const int flags = ::fcntl(file.get(), F_GETFL);
  if (flags < 0 || ::fcntl(file.get(), F_SETFL, flags | O_APPEND) != 0) return last_error("fcntl");
  return {};
}

Status rename_file(const std::string& from, const std::string& to) {
  if (system_calls.rename(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str()) != 0) return last_error("rename", from);
  return {};
}

Result<TempFile> make_temp_file(const Directory& dir, std::uint16_t& counter) {
  // Try each number once; give up when all are taken.
  SystemError taken = error_of(EEXIST, "open");
  for (int tries = 0; tries < 65535; ++tries) {
    ++counter;
    // The 16-bit counter wraps from 65535 to 0 and is moved on to 1, so 65535 tries meet each
    // usable number exactly once.
    if (counter == 0) ++counter;
    // The name is made before the file, so nothing can throw once it
    // exists: the caller registers it for removal.
    TempFile made{temp_file_name(counter), Fd()};
    Result<Fd> opened = dir.create_file(made.name, Access::ReadWrite, 0600);
    if (opened) {
      made.fd = std::move(*opened);
      return made;
    }
    // Only a taken name is worth another number; other failures are returned at once.
    if (opened.error().code != EEXIST) return std::move(opened).error();
    taken = std::move(opened).error();
  }
  return taken;
}

// Steps through the numbers as make_temp_file does. When both are given the same counter, each
// goes on from where the other stopped.
Result<std::string> make_temp_directory(const Directory& dir, std::uint16_t& counter) {
  SystemError taken = error_of(EEXIST, "mkdir");
  for (int tries = 0; tries < 65535; ++tries) {
    ++counter;
    if (counter == 0) ++counter;
    std::string name = temp_file_name(counter);
    Status made = dir.make_directory(name, 0700);
    if (made) return name;
    if (made.error().code != EEXIST) return std::move(made).error();
    taken = std::move(made).error();
  }
  return taken;
}

// The view given to take points into a local buffer that the next chunk overwrites, so take must
// copy what it wants to keep.
Status read_backwards(const Fd& file, std::uint64_t length, const std::function<bool(std::string_view)>& take) {
  char buf[64u << 10];
  for (std::uint64_t upto = length; upto > 0;) {
    // The short chunk comes last, at the file's start: for a length of 100000, the first read
    // takes 65536 bytes from offset 34464, the second 34464 bytes from 0.
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(upto, sizeof buf));
    const ssize_t got = ::pread(file.get(), buf, n, static_cast<off_t>(upto - n));
    // upto has not moved, so the same chunk is read again.
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return last_error("read");
    if (got != static_cast<ssize_t>(n)) return error_of(EIO, "read");  // the file was cut short meanwhile
    if (!take(std::string_view(buf, n))) return {};
    upto -= n;
  }
  return {};
}

char switch_character() { return '/'; }

std::string read_pieces(const Fd& file, std::size_t pieces, std::size_t piece_bytes) {
  const auto size = file_length(file);
  std::string text;
  if (!size || *size == 0 || pieces == 0) return text;
  // A file no longer than the pieces together is read whole.
  const bool whole = *size <= std::uint64_t{pieces} * piece_bytes;
  const std::size_t count = whole ? 1 : pieces;
  const std::uint64_t length = whole ? *size : piece_bytes;
  for (std::size_t k = 0; k < count; ++k) {
    // The last piece ends at the end of the file: 3 pieces of 100 bytes from 1000 start at 0, 450
    // and 900. A single piece starts at 0, which also avoids dividing by zero.
    const std::uint64_t start = count == 1 ? 0 : (*size - length) * k / (count - 1);
    const std::size_t at = text.size();
    text.resize(at + static_cast<std::size_t>(length));
    std::size_t got = 0;
    while (got < length) {
      const ssize_t n = ::pread(file.get(), text.data() + at + got, static_cast<std::size_t>(length) - got,
                                static_cast<off_t>(start + got));
      if (n > 0) {
        got += static_cast<std::size_t>(n);
      } else if (n == 0 || errno != EINTR) {
        // End of file or a real error ends this piece only; the next one is still tried.
        break;
      }
    }
    // Drops the zero bytes that the resize above put in place of what was not read.
    text.resize(at + got);
  }
  return text;
}

}  // namespace logweed::platform
