// Shared by the reliability tests, beyond tests/support: the stand-in
// archiver the program runs, a baseline run under normal conditions to
// compare harder runs with, and checks of what a run left behind.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "support/launcher.h"
#include "support/log_text.h"
#include "support/sample_logs.h"
#include "support/scratch.h"
#include "support/test_files.h"

namespace logweed::rel {

// A LOGWEED.CFG naming the stand-in archiver "packer" in dir/bin, in dir
// and in dir/bin (on PATH).
void configure(const test_support::Scratch& s, const std::string& extra_config = "");

// The stand-in archiver (archiver_stub.cpp) in dir/bin under a name: a link
// to the built one, or a copy of it that another user can reach wherever
// the build tree lies.
void install_archiver(const std::string& bin_dir, const std::string& name, bool copy = false);

// Runs the program to its end. One still running after a minute (held by
// a FIFO, or looping) fails the test and is killed.
test_support::Result run_to_end(const test_support::Launch& launch);
// The same for a program already running.
test_support::Result wait_for_end(test_support::Running& r);

// Whether the program running as pid has the file at path open: one of
// its descriptors leads to it, once it runs the program (before the exec,
// the process is a copy of the test, with the test's descriptors).
bool has_open(pid_t pid, const std::string& path);

// Nothing lost: the old log's lines are the archive's lines followed by the
// new log's lines less the program's entries at its end (entry_lines of them).
::testing::AssertionResult lines_conserved(std::string_view old_log, std::string_view archive, std::string_view new_log,
                                           std::size_t entry_lines);

// A line of the program's own entries (or the empty line before them).
bool is_program_entry(const std::string& line);

// Each of the lines appears exactly once among the lines of the files'
// texts, the program's entries aside, and no other line does.
::testing::AssertionResult each_line_once(const std::vector<std::string>& lines, const std::vector<std::string>& texts);

// What `logweed /a 7 LOG TYPE` makes of a log in plain conditions, to hold
// a run under harder ones against: the new log (memory figures masked) and
// the archive.
struct Trimmed {
  std::string log;
  std::string archive;
};
Trimmed trim_plainly(const std::string& log, const std::string& type);

}  // namespace logweed::rel
