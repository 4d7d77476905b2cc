// Small state files the program keeps next to the files it works on:
// written completely and durably before they count, and read back only
// when they pass the checks of a found file (platform/found_file.h).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/directory.h"
#include "platform/found_file.h"
#include "platform/result.h"

namespace logweed::platform {

// Creates name in dir exclusively with mode 0600, never through a link,
// writes bytes and makes file and name durable (fsync the file, then the
// directory). On failure the file is removed.
[[nodiscard]] Status write_new_file_durably(const Directory& dir, const std::string& name, std::string_view bytes);

// Reads a found file (open_found_file's checks) of at most `most` bytes.
// Nothing when the name does not exist. A file that exists but must not be
// used is refused, with the reason and its owner ("is a symbolic link, not
// followed; owned by evil", "owned by evil", "is too long to be the
// program's own; owned by root").
[[nodiscard]] Result<std::optional<std::string>> read_small_found_file(const Directory& dir, const std::string& name,
                                                                       std::size_t most, const FoundFileRules& rules);

}  // namespace logweed::platform
