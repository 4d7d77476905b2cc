// File helpers for tests: whole files as bytes.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace logweed::test_support {

// The file's bytes; empty when it cannot be read.
std::string slurp(const std::string& path);
// Writes the bytes as the whole file; throws when that fails.
void spit(const std::string& path, std::string_view bytes);
// Anything by that name, a dangling link too.
bool exists(const std::string& path);
// The names in a directory, sorted, less "." and "..".
std::vector<std::string> names_in(const std::string& dir);
// Copies a file over whatever stands at `to`.
void copy_file(const std::string& from, const std::string& to);
// The program's work files (TMPn.$$$) in a directory, sorted.
std::vector<std::string> work_files_in(const std::string& dir);

}  // namespace logweed::test_support
