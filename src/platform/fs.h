// Files and directories of the host: the path search, regular-file lookup,
// temporary names, lengths, deletion and renaming.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

enum class SearchFor { ReadableFile, Executable };

// Finds a file the way DOS programs looked for their files: the name
// where it says (relative names from the current directory), then its file
// name in each directory of PATH (":" separated), in order. Only regular
// files count (symbolic links followed); for an executable a file that may
// not be executed is passed over. Names with a wildcard ("*" or "?") or with
// no file name part are never found. Returns an absolute path.
//
// An executable named without a "/" is looked for along PATH alone, and
// only in its absolute directories, as a shell does; never in the current
// directory (an empty or relative PATH entry included), so that a program
// of that name put there is not started. "./zip" names the one there.
std::optional<std::string> path_search(std::string_view name, SearchFor what);

// For an executable path_search did not find: the first file of that name
// it passed over, and why ("is a directory", "is not executable", "is not
// a regular file"). Nothing when it met no file of that name at all.
struct PassedOver {
  std::string path;    // as the search tried it
  std::string reason;
};
std::optional<PassedOver> first_passed_over(std::string_view name);

// True for a regular file (symbolic links followed).
bool is_regular_file(const std::string& path);

// Why a path is no regular file: the system's reason it cannot be looked
// at, or what it is instead; empty for a regular file.
std::string not_regular_file_reason(const std::string& path);

// The absolute path of the current directory, for messages: "the deleted
// directory /last/name" once it has been removed, "." when it cannot be told.
std::string current_directory();
// A path made absolute from the current directory, "." and ".." taken out
// by their names (no link is followed).
std::string absolute_path(const std::string& path);

// Length on disk in bytes.
std::optional<std::uint64_t> file_length(const std::string& path);
std::optional<std::uint64_t> file_length(int fd);

bool remove_file(const std::string& path);

// The last byte of an open file; nothing for an empty file or an error.
std::optional<char> last_byte(int fd);

// Makes every write through fd go to the file's end.
bool set_append(int fd);

// A file the program appends to and makes itself when it is missing. A new one is created exclusively
// with exactly the permission bits of like (whatever the umask), and given
// its owner and group where the program may. An existing one is used only
// when it is a regular file owned by the running user, root or like's
// owner, opened without following a symbolic link and without blocking (a
// FIFO under the name would hold the program at the open); its permission
// bits are narrowed to like's, never widened.
struct FileLike {
  unsigned mode = 0600;  // permission bits
  unsigned uid = 0;
  unsigned gid = 0;
};
struct AppendOpen {
  int fd = -1;  // open for appending; -1 when not opened
  std::uint64_t length = 0;
  bool created = false;
  int error = 0;        // the errno that kept it from being opened
  std::string refused;  // or why the file there is not used
};
AppendOpen open_own_append(const std::string& path, const FileLike& like);

// Renames in one step; on failure false, with the system's reason in error.
bool rename_file(const std::string& from, const std::string& to, int& error);

// A temporary file TMPn.$$$ in the current directory, created exclusively
// with mode 0600 and never through a symbolic link: a name already in use is
// passed over without a race. The counter starts at 0, is raised before each
// name and wraps after 65535, passing over 0.
struct TempFile {
  std::string name;
  int fd = -1;
};
std::optional<TempFile> make_temp_file(std::uint16_t& counter);
// The name of number counter: the last one tried when no file could be made.
std::string temp_file_name(std::uint16_t counter);

// The same beside another file (in that file's directory), for building a
// replacement on the file system it lives on.
std::optional<TempFile> make_temp_file_beside(const std::string& path, std::uint16_t& counter);

// Hands the first length bytes of the open file to take from the back, a
// piece at a time (each piece stands before the ones already handed over),
// until take returns false or the start is reached; false when a read fails.
bool read_backwards(int fd, std::uint64_t length, const std::function<bool(std::string_view)>& take);

// The switch character that marks an option on the command line.
char switch_character();

// A whole file as raw bytes; nothing, with errno set, when it cannot be read.
std::optional<std::string> read_whole_file(const std::string& path);
// True for the errors that tell of the system's limits (no descriptor or
// memory left), not of the file asked for.
bool out_of_resources(int error);
// Pieces of an open file at even spaces from its start to its end, the
// first and the last included, one after the other: at most piece_bytes
// each, the whole file when it is shorter than the pieces. Read where they
// lie, without moving the file's offset; what cannot be read is left out.
std::string read_pieces(int fd, std::size_t pieces, std::size_t piece_bytes);
}  // namespace platform
