/*
 * Writes a small file so that it is either complete and synced or removed again, and reads one
 * back only after checking what was opened. Reading checks the open descriptor rather than the
 * path, so the file that was checked is the file that is read.
 */
#include "platform/small_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/fd.h"
#include "platform/file_trust.h"
#include "platform/fs.h"
#include "platform/replace_file.h"
#include "platform/system_calls.h"

namespace logweed::platform {

namespace {

Status write_all_to(const Fd& file, std::string_view bytes, const std::string& path) {
  while (!bytes.empty()) {
    // A write may take only part: if 4 of 10 bytes go out, the remaining 6 are tried on the next
    // round.
    const ssize_t n = system_calls.write(file.get(), bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return last_error("write", path);
    if (n == 0) return error_of(EIO, "write", path);  // no progress: fail rather than spin
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return {};
}

Status write_and_sync(const Fd& file, const std::string& path, std::string_view bytes) {
  if (Status written = write_all_to(file, bytes, path); !written) return written;
  if (system_calls.fsync(file.get()) != 0) return last_error("fsync", path);
  return {};
}

}  // namespace

Status write_new_file_durably(const std::string& path, std::string_view bytes) {
  // O_EXCL makes this fail when the name exists, and the return below comes before any cleanup, so
  // a file that was already there is not removed.
  Result<Fd> made = open_fd(path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
  if (!made) return std::move(made).error();
  Status written;
  try {
    written = write_and_sync(*made, path, bytes);
    // Closed even after a failed write, but its error is kept only if the write succeeded, so the
    // first failure is the one reported.
    Status closed = made->close(path);
    if (written) written = std::move(closed);
  } catch (...) {
    remove_file(path).ignore();  // out of memory while telling a failure: the file still goes
    throw;
  }
  if (!written) {
    remove_file(path).ignore();  // a file not wholly written never counts
    return written;
  }
  // Some file systems cannot fsync a directory; the file itself is durable.
  sync_directory_of(path).ignore();
  return {};
}

Result<std::optional<std::string>> read_own_small_file(const std::string& path, std::size_t most) {
  // O_NONBLOCK keeps the open from waiting for a writer if the name is a FIFO, which the S_ISREG
  // check then refuses. O_NOFOLLOW makes a link as the last component fail with ELOOP.
  Result<Fd> opened = open_fd(path, O_RDONLY | O_NOFOLLOW | O_NONBLOCK);
  if (!opened) {
    if (opened.error().missing()) return std::optional<std::string>();
    if (opened.error().code == ELOOP) return refusal_of("open", path, "is a symbolic link");
    return std::move(opened).error();
  }
  struct stat st {};
  if (::fstat(opened->get(), &st) != 0) return last_error("stat", path);
  if (!S_ISREG(st.st_mode)) return refusal_of("open", path, "is not a regular file");
  // Accepts files of the effective user and of root.
  if (st.st_uid != ::geteuid() && st.st_uid != 0)
    return refusal_of("open", path, "is owned by " + user_name(static_cast<unsigned>(st.st_uid)));
  // Checked before the size is used to allocate: with most at 100, a file of 100 bytes passes and
  // one of 101 is refused.
  if (static_cast<std::uint64_t>(st.st_size) > most)
    return refusal_of("open", path, "is too long to be the program's own");
  std::string text(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = ::pread(opened->get(), text.data() + got, text.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  text.resize(got);
  return std::optional<std::string>(std::move(text));
}

}  // namespace logweed::platform
