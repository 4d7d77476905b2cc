// Running the configured archiver over the archive file, the last step of a
// trim run: on a terminal inside the Archiving Window when enough memory is
// free, else on a plain, cleared screen; without one, with nothing of the
// program's own around the archiver's output.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.h"

struct Settings;
struct Toolkit;

// The exit code of a run whose archiver failed.
inline constexpr int kArchiverFailedExit = 11;

// Runs the archiver over the archive file when archiving is still on.
// Returns the exit code the program should end with: 0, or 11 when the
// archiver could not be started, ended with a non-zero code or by a signal.
// The archive file is left on disk either way.
int launch_archiver(Toolkit& tk, const Settings& settings);

// The direct way is taken only when strictly more memory is free than the
// MEMORY value asks for.
bool enough_memory_beside(std::uint64_t available, std::uint64_t required);

// The archiver's argument vector: its path, the option text split at blanks
// and tabs (no quoting; an empty text gives nothing), "OLDLOG" and the
// archive file name.
std::vector<std::string> archiver_arguments(std::string_view path, std::string_view options,
                                            std::string_view archive_name);

// "LogWeed Shell Error: " and what happened to the archiver at path, said
// plainly; empty when it succeeded.
std::string shell_error_text(std::string_view path, const platform::SpawnResult& result);

// Slides the current (Statistics) window to the top of the screen and drops
// it, opens the Archiving Window on rows 13 to screen_rows - 3, and writes the
// two memory messages into it.
void open_archiving_window(Toolkit& tk, std::uint64_t required, std::uint64_t available);
