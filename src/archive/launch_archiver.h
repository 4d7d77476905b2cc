// Running the configured archiver over the archive file, the last step of a
// trim run: on a terminal inside the Archiving Window when enough memory is
// free, else on a plain, cleared screen; without one, with nothing of the
// program's own around the archiver's output.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.h"

struct Settings;
struct Toolkit;

// The exit code of a run whose archiver failed.
inline constexpr int kArchiverFailedExit = 11;

// Removes the day's archive file once a stream compressor has packed it;
// returns 0 or the errno of the failure.
using RemoveArchiveFile = std::function<int()>;

// Runs the archiver over the archive file when archiving is still on.
// Returns the exit code the program should end with: 0, or 11 when the
// archiver could not be started, ended with a non-zero code or by a signal.
// The archive file is left on disk either way, but for a stream compressor
// (stream_compressor.h) that packed it: then remove_archive_file removes it,
// and a compressor that failed leaves the compressed archive as it was.
int launch_archiver(Toolkit& tk, const Settings& settings, const RemoveArchiveFile& remove_archive_file);

// The direct way is taken only when strictly more memory is free than the
// MEMORY value asks for.
bool enough_memory_beside(std::uint64_t available, std::uint64_t required);

// The archiver's argument vector: its path, the option text split at blanks
// and tabs (no quoting; an empty text gives nothing), "OLDLOG" and the
// archive file name.
std::vector<std::string> archiver_arguments(std::string_view path, std::string_view options,
                                            std::string_view archive_name);

// The command a run starts, in words: the argument vector, and for a
// stream compressor where its input comes from and its output goes.
std::string archiver_command_text(const Settings& settings);

// "LogWeed Shell Error: " and what happened to the archiver at path, said
// plainly (a script whose "#!" line names a missing interpreter says so);
// empty when it succeeded.
std::string shell_error_text(std::string_view path, const platform::SpawnResult& result);

// Slides the current (Statistics) window to the top of the screen and drops
// it, opens the Archiving Window on rows 13 to screen_rows - 3, and writes the
// two memory messages into it.
void open_archiving_window(Toolkit& tk, std::uint64_t required, std::uint64_t available);
