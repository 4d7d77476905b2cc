// Small state files the program keeps next to the files it works on:
// written completely and durably before they count, and read back only
// when they are owned by this user or root.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/result.h"

namespace logweed::platform {

// Creates path (O_EXCL), writes bytes and makes file and name durable
// (fsync the file, then its directory). On failure the file is removed.
[[nodiscard]] Status write_new_file_durably(const std::string& path, std::string_view bytes);

// Reads a regular file of at most `most` bytes owned by the running user or
// root, opened without following a symbolic link and without blocking.
// Nothing when the file does not exist. A file that exists but must not be
// used is refused ("is a symbolic link", "is not a regular file", "is owned
// by uid 1001", "is too long to be the program's own").
[[nodiscard]] Result<std::optional<std::string>> read_own_small_file(const std::string& path, std::size_t most);

}  // namespace logweed::platform
