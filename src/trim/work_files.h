// The work files of a trim run and the replacement of the log.
//
// The log is never edited in place: the kept part goes into a new file, the
// program's entries into a second one, the trimmed-off part (when
// archiving) into the archive file, and the new file takes the log's place
// in one rename once it is complete and on disk.
#pragma once

#include <functional>
#include <string_view>

struct RunState;
class MaskMatcher;

// Checks the log and opens it, the two temporary files and, when archiving,
// the archive file, and sets the starting size; or throws the ErrorStop it
// meets. A dry run opens the log alone.
void open_work_files(RunState& run);

// Appends the entries (and for D'Bridge the end byte 0x1A) to the new log,
// puts it in the log's place and closes every file. Lines that a mailer
// appended to the log during the run are carried over first. Any failure
// stops the run with the log as it was.
void finish_log(RunState& run, const MaskMatcher& masks);

// Copies one kept line into the new log unless a mask drops it.
void copy_kept_line(RunState& run, const MaskMatcher& masks, std::string_view raw);
// Copies whole lines as InFile::next_lines hands them out, exactly as
// copy_kept_line would one by one.
void copy_kept_lines(RunState& run, const MaskMatcher& masks, std::string_view lines);

// The same for lines known to be whole plain lines, count of them.
void copy_plain_kept_lines(RunState& run, const MaskMatcher& masks, std::string_view lines, std::size_t count);

// Copies every line from the log's read position to its end through the
// masks, calling each_block (when given) before each run of lines. A last
// line without a line end may be one a mailer is still writing: while the
// log grows it is given a moment to be finished, then taken as it stands.
void copy_to_end_of_log(RunState& run, const MaskMatcher& masks, const std::function<void()>& each_block = {});

// Throws error number 11 (exit code 12: a work file could not be written) when a work file has
// failed.
void check_work_file(RunState& run, bool ok);
