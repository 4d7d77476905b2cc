// Host files and directories: PATH search, regular-file checks, temporary
// files, sizes, deletion and renaming.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/directory.h"
#include "platform/fd.h"
#include "platform/result.h"

namespace logweed::platform {

enum class SearchFor { ReadableFile, Executable };

// Finds a file the way DOS programs did: first the name as given (relative
// to the current directory), then its file name in each PATH directory in
// order. Only regular files match (symbolic links followed); for an
// executable, files without execute permission are skipped. Names with a
// wildcard ("*" or "?") or without a file name part never match. Returns an
// absolute path.
//
// An executable named without a "/" is searched for in PATH only, and only
// in its absolute entries, as a shell does: never in the current directory
// (nor an empty or relative PATH entry), so a planted program of that name
// is not run. "./zip" names the one in the current directory.
//
// With NameCase::Ignored, each place that holds no entry of the exact name
// is searched for one that differs from it only in case (name_case.h), as
// DOS found its files, before the search goes on to the next place.
enum class NameCase { Exact, Ignored };
std::optional<std::string> path_search(std::string_view name, SearchFor what, NameCase name_case = NameCase::Exact);

// The directories path_search looks in for the name, in its order, each
// once, made absolute: for a detail line that says where a file was not
// found.
std::vector<std::string> searched_directories(std::string_view name, SearchFor what);

// For an executable path_search did not find: the first candidate that
// exists but was skipped, and why ("is a directory", "is not executable",
// "is not a regular file"). Empty when no candidate exists at all.
struct PassedOver {
  std::string path;  // as the search built it
  std::string reason;
};
std::optional<PassedOver> first_passed_over(std::string_view name);

// True for a regular file (symbolic links followed).
bool is_regular_file(const std::string& path);

// Done for a regular file (symbolic links followed); otherwise stat's
// error, or a refusal that says what the name is instead ("is a directory,
// not a file", "not a regular file").
[[nodiscard]] Status check_regular_file(const std::string& path);

// The absolute path of the current directory, for messages: "the deleted
// directory /last/name" once it has been removed, "." when it is unknown.
std::string current_directory();
// The running program's absolute path (links resolved), empty when the
// system does not tell it.
std::string own_program_path();
// True for a directory (symbolic links followed).
bool is_directory(const std::string& path);
// The directory part of a path ("." for a bare name).
std::string directory_of(const std::string& path);
// A path made absolute against the current directory and lexically
// normalised ("." and ".." resolved by name; no link is followed).
std::string absolute_path(const std::string& path);

// File size in bytes.
[[nodiscard]] Result<std::uint64_t> file_length(const std::string& path);
[[nodiscard]] Result<std::uint64_t> file_length(const Fd& file);

// Fails without allocating (the error names no path), so a destructor may
// remove a file and drop the outcome.
[[nodiscard]] Status remove_file(const std::string& path);

// The last byte of an open file; nullopt for an empty file, or when it
// cannot be read (the caller only asks whether it is a line's end).
std::optional<char> last_byte(const Fd& file);

// fsyncs the open file.
[[nodiscard]] Status sync_file(const Fd& file);

// Moves the open file's offset back to its start (shared with every
// descriptor duplicated from it, a child's standard input among them).
[[nodiscard]] Status seek_to_start(const Fd& file);

// Makes every write to the open file go to its end.
[[nodiscard]] Status set_append(const Fd& file);

// Atomic rename.
[[nodiscard]] Status rename_file(const std::string& from, const std::string& to);

// A temporary file TMPn.$$$ in dir, created with O_EXCL, mode 0600 and
// never through a symbolic link, so a name already in use is skipped
// without a race. The counter starts at 0, is incremented before each
// attempt and wraps from 65535 to 1 (0 is never used).
struct TempFile {
  std::string name;  // in dir
  Fd fd;             // open for reading and writing
};
[[nodiscard]] Result<TempFile> make_temp_file(const Directory& dir, std::uint16_t& counter);
// A directory TMPn.$$$ in dir of mode exactly 0700, made exclusively as
// make_temp_file makes a file: its name.
[[nodiscard]] Result<std::string> make_temp_directory(const Directory& dir, std::uint16_t& counter);
// The TMPn.$$$ name for a counter value; after a failed make_temp_file, the
// last name tried.
std::string temp_file_name(std::uint16_t counter);

// Reads the first `length` bytes of the open file backwards, in chunks:
// each call to take gets the chunk just before the previous one. Stops
// when take returns false or the start is reached; fails when a read does.
[[nodiscard]] Status read_backwards(const Fd& file, std::uint64_t length,
                                    const std::function<bool(std::string_view)>& take);

// The DOS "switch character" that introduces a command-line option.
char switch_character();

// A sample of an open file: `pieces` chunks of at most piece_bytes, evenly
// spaced from start to end (first and last included), concatenated; the
// whole file when it is no longer than the chunks together. Read with
// pread, so the file offset does not move; unreadable bytes are left out.
std::string read_pieces(const Fd& file, std::size_t pieces, std::size_t piece_bytes);

}  // namespace logweed::platform
