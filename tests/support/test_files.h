// File helpers for tests: whole files as bytes.
#pragma once

#include <map>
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
// Every name under a directory, by its path below it, with its type, mode,
// owner, inode, link count, length and a hash of its bytes (a link's
// target): what a refused run must leave exactly as it was.
std::map<std::string, std::string> tree_snapshot(const std::string& dir);

}  // namespace logweed::test_support
