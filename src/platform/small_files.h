// Small state files the program keeps next to the files it works on:
// written completely and durably before they count, and read back only
// when they are owned by this user or root.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace logweed::platform {

// Creates path (O_EXCL), writes bytes and makes file and name durable
// (fsync the file, then its directory). On failure the file is removed;
// false with errno in error.
bool write_new_file_durably(const std::string& path, std::string_view bytes, int& error);

// Reads a regular file of at most `most` bytes owned by the running user or
// root, opened without following a symbolic link and without blocking.
// Returns empty with problem empty when the file does not exist, or with
// problem set when it exists but is unsuitable or unreadable.
std::optional<std::string> read_own_small_file(const std::string& path, std::size_t most, std::string& problem);

}  // namespace logweed::platform
