#include "platform/small_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/fd.h"
#include "platform/file_trust.h"
#include "platform/system_calls.h"

namespace logweed::platform {

namespace {

Status write_all_to(const Fd& file, std::string_view bytes, const std::string& path) {
  while (!bytes.empty()) {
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

Status write_new_file_durably(const Directory& dir, const std::string& name, std::string_view bytes) {
  Result<Fd> made = dir.create_file(name, Access::Append, 0600);
  if (!made) return std::move(made).error();
  Status written;
  try {
    written = write_and_sync(*made, name, bytes);
    Status closed = made->close(name);
    if (written) written = std::move(closed);
  } catch (...) {
    dir.remove(name).ignore();  // out of memory while telling a failure: the file still goes
    throw;
  }
  if (!written) {
    dir.remove(name).ignore();  // a file not wholly written never counts
    return written;
  }
  // Some file systems cannot fsync a directory; the file itself is durable.
  dir.sync().ignore();
  return {};
}

Result<std::optional<std::string>> read_small_found_file(const Directory& dir, const std::string& name,
                                                         std::size_t most, const FoundFileRules& rules) {
  Result<FoundFile> opened = open_found_file(dir, name, Access::Read, rules);
  if (!opened) {
    if (opened.error().missing()) return std::optional<std::string>();
    return std::move(opened).error();
  }
  if (opened->facts.size > most)
    return refusal_of("open", name, "is too long to be the program's own; owned by " + user_name(opened->facts.uid));
  std::string text(static_cast<std::size_t>(opened->facts.size), '\0');
  std::size_t got = 0;
  while (got < text.size()) {
    const ssize_t n = ::pread(opened->fd.get(), text.data() + got, text.size() - got, static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  text.resize(got);
  return std::optional<std::string>(std::move(text));
}

}  // namespace logweed::platform
