// Running the configured archiver on the archive file, the last step of a
// trim run: on a terminal, inside the Archiving Window when enough memory is
// free, else on a cleared plain screen; without a terminal, the archiver's
// output passes through with nothing of the program's around it.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/directory.h"
#include "platform/fd.h"
#include "platform/found_file.h"
#include "platform/process.h"
#include "platform/result.h"

namespace logweed {

struct Settings;
struct Toolkit;

// Exit code of a run whose archiver failed.
inline constexpr int kArchiverFailedExit = 11;

// Deletes the day's archive file after a stream compressor has packed it.
using RemoveArchiveFile = std::function<platform::Status()>;

// What the trim hands the archiver: where it works, the day's file, and
// what the archives it finds or makes must be.
struct DayFileHandOver {
  const platform::Directory& here;  // the current directory: the day's file and the archives
  const platform::Fd& day_file;     // the day's file, open for reading: never reopened by name
  // What an archive found or made must be (found_file.h): the day's file
  // and the log among the taken files, narrowed to the log's bits.
  platform::FoundFileRules found;
  // What a compressed archive the run makes gets: no wider than the log,
  // and the log's owner and group.
  platform::NewFileLike made;
  std::uint16_t& temp_counter;  // the run's TMPn.$$$ counter, for a directory of its own
  RemoveArchiveFile remove_archive_file;
  // For a stream compressor: the day's files of earlier days still to be
  // packed, oldest first, each packed and removed before the day's own
  // (found files under earlier_rules).
  std::vector<std::string> earlier_days{};
  platform::FoundFileRules earlier_rules{};
};

// The user a run as root works as, whose program the archiver is: it runs
// in a session of its own with no controlling terminal, standard input
// /dev/null, standard output and error a pseudo-terminal (on a terminal)
// or pipes (without one) made now, by that user, no other descriptor, and
// this environment, made afresh (platform::fresh_environment); its whole
// process group is ended when it ends.
struct ArchiverUser {
  std::vector<std::string> environment;
};

// Runs the archiver on the archive file if archiving is still on. Returns
// the program's exit code: 0, or 11 when the archiver could not be started,
// exited non-zero or was killed by a signal, or an archive it left is not
// one to keep. The archive file stays on disk in every case except a
// successful stream compressor (stream_compressor.h): then
// remove_archive_file deletes it. A stream compressor packs the earlier
// days' files first, oldest first, each removed once its member is kept;
// one that fails leaves that file and those after it for a later run. A
// failed compressor leaves the compressed archive unchanged. The archiver's umask keeps what it makes no wider than
// the log; a name-based archiver in a directory others may write works in a
// directory of the run's own (private_workplace.h).
// A run that changed user gives the user; one that did not, none: its
// archiver shares the program's terminal and environment, as ever.
int launch_archiver(Toolkit& tk, const Settings& settings, const DayFileHandOver& day,
                    const ArchiverUser* user = nullptr);

// The Archiving Window is used only when strictly more memory is free than
// MEMORY requires.
bool enough_memory_beside(std::uint64_t available, std::uint64_t required);

// The archiver's argument vector: its path, the options split at blanks and
// tabs (no quoting; empty options add nothing), "OLDLOG" and the archive
// file name.
std::vector<std::string> archiver_arguments(std::string_view path, std::string_view options,
                                            std::string_view archive_name);

// A readable description of the command a run starts: the argument vector,
// plus, for a stream compressor, its input and output files.
std::string archiver_command_text(const Settings& settings);

// "LogWeed Shell Error: " followed by what went wrong with the archiver at
// path (including a script whose "#!" line names a missing interpreter);
// empty on success.
std::string shell_error_text(std::string_view path, const platform::Result<platform::ChildEnd>& result);

// Moves the current (Statistics) window to the top of the screen and
// releases it, opens the Archiving Window on rows 13 to screen_rows - 3, and
// writes the two memory messages into it.
void open_archiving_window(Toolkit& tk, std::uint64_t required, std::uint64_t available);

}  // namespace logweed
