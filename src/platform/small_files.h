// Small files the program keeps for itself beside the files it works on:
// written whole and durably before they count, and read back only when
// they are the program's own.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// Creates path (it must not exist), writes the bytes, and makes the file
// and its name durable (the file synced, then its directory). On failure
// nothing is left under the name; false with the errno met.
bool write_new_file_durably(const std::string& path, std::string_view bytes, int& error);

// Reads a file of at most `most` bytes that is a regular file owned by the
// user running the program or by root, opened without following a symbolic
// link and without blocking. Nothing, with problem empty, when there is no
// such name; nothing, with problem saying why, when the name is something
// else or cannot be read.
std::optional<std::string> read_own_small_file(const std::string& path, std::size_t most, std::string& problem);

}  // namespace platform
