// Running the built program the hard way: in the background so that it can
// be signalled or killed at any moment, as another user, on a terminal, in
// directories that fill up or turn read-only; and judging what it left.
//
// The clock is pinned by preloading libfaketime straight into the program
// (the faketime launcher forks, so a signal sent to it would not reach the
// program). FAKETIME holds what `faketime -f` would put there.
#pragma once

#include <gtest/gtest.h>

#include "support/test_files.h"

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rel {

inline constexpr const char* kToday = "2026-12-22 12:00:00";

// ---------------------------------------------------------------- scratch

// A directory of its own under /tmp, removed with everything in it (and
// every file system mounted inside it) at the end.
class Scratch {
 public:
  Scratch();
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const std::string& dir() const { return dir_; }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  // A LOGWEED.CFG naming the stand-in archiver "packer" in dir/bin, in dir
  // and in dir/bin (on PATH).
  void configure(const std::string& extra_config = "") const;

  // Mounts a tmpfs at dir/name (made if missing); false when it cannot be
  // mounted here (not root, no mount namespace).
  bool mount_tmpfs(const std::string& name, const std::string& options);
  bool remount_read_only(const std::string& name);
  // Makes dir/from visible at dir/to as well (a mount of its own).
  bool bind_mount(const std::string& from, const std::string& to);
  void unmount(const std::string& name);

 private:
  std::string dir_;
  std::vector<std::string> mounts_;
};

// The stand-in archiver (archiver_stub.cpp) in dir/bin under a name: a link
// to the built one, or a copy of it that another user can reach wherever
// the build tree lies.
void install_archiver(const std::string& bin_dir, const std::string& name, bool copy = false);

// The program copied into dir/prog, for another user to run.
std::string copy_of_program(const std::string& dir);

// ---------------------------------------------------------------- running

struct Identity {
  uid_t uid;
  gid_t gid;
};
// The unprivileged user "nobody", when this process may become it (root).
std::optional<Identity> unprivileged_user();

struct Launch {
  std::string program;             // default: the built program
  std::string dir;                 // the program's current directory
  std::vector<std::string> args;
  std::string when = kToday;
  std::vector<std::string> path_dirs;  // searched before the system's; default {dir/bin}
  std::vector<std::pair<std::string, std::string>> env;  // more variables
  std::optional<Identity> as;      // run as this user
  bool terminal = false;           // standard output and error on a 25x80 pseudo-terminal
  mode_t umask_value = 022;
};

// A launch in dir with these arguments and everything else as by default.
Launch launch(const std::string& dir, std::vector<std::string> args);

struct Outcome {
  int exit_code = -1;  // 128 + n when ended by signal n
  int signal = 0;      // the signal that ended it without an exit, else 0
  std::string out;
  std::string err;
  std::string describe() const;  // for failure messages
};

// The program running in the background. Its environment and argument
// vector are built before the fork, so that starting it is safe while the
// test has threads of its own.
class Running {
 public:
  explicit Running(const Launch& launch);
  ~Running();  // a program still running is killed and reaped
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

  pid_t pid() const { return pid_; }
  // True once the program has ended; waits at most that long.
  bool ended_within(std::chrono::microseconds limit);
  bool ended() const { return reaped_; }
  // What the program has drawn on its terminal so far (terminal launches).
  const std::string& terminal_text() const { return terminal_text_; }
  // Sends a signal, only to a program not yet reaped (its pid is still its own).
  bool send(int sig);
  Outcome finish();

 private:
  void pump_terminal(int timeout_ms);
  bool try_reap();

  pid_t pid_ = -1;
  bool reaped_ = false;
  int status_ = 0;
  int pty_master_ = -1;
  std::string out_path_;
  std::string err_path_;
  std::string outputs_dir_;
  std::string terminal_text_;
};

Outcome run(const Launch& launch);

// libfaketime keeps a shared-memory segment per process and removes it at
// exit; a killed program leaves its segment behind. finish() calls this.
void remove_faketime_leftovers(pid_t pid);

// ---------------------------------------------------------------- files

using test_support::exists;  // anything by that name, a dangling link too
using test_support::names_in;
using test_support::slurp;
using test_support::spit;
// The TMPn.$$$ work files in a directory.
std::vector<std::string> work_files_in(const std::string& dir);
void copy_file(const std::string& from, const std::string& to);

// A checksum of a file in which the free-memory figures of the program's
// entries (they change from run to run) are masked.
std::uint64_t fingerprint(const std::string& path);
std::string mask_memory_figures(std::string text);

// A big synthetic log from the project's generator, made once and kept in
// the build tree; empty, and the test failed, when it cannot be made.
std::string big_log(const std::string& type, const std::string& size, int days = 200);

// ---------------------------------------------------------------- text form

// The lines of a file as the program reads them: CR and 0x1A bytes dropped,
// split at LF, a last piece without LF counted when anything is left of it.
std::vector<std::string> text_lines(std::string_view bytes);

// Nothing lost: the old log's lines are the archive's lines followed by the
// new log's lines less the program's entries at its end (entry_lines of them).
::testing::AssertionResult lines_conserved(std::string_view old_log, std::string_view archive,
                                           std::string_view new_log, std::size_t entry_lines);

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

// How many lines a completed run's entries take in a log of this type
// (no masking).
std::size_t entry_line_count(const std::string& type);

// ---------------------------------------------------------------- logs

// A line of the log type dated day (of December 2026) at the given time;
// for FD and EZ a day header, for DB and BK an ordinary line.
std::string dated_line(const std::string& type, int day, const std::string& text);
// A line of the type that carries no date of its own (BK and DB lines all
// carry one: these get a dated form too).
std::string body_line(const std::string& type, int day, const std::string& text);
// n lines for a day, CR LF ended: the header (where the type has one) and
// then body lines.
std::string day_block(const std::string& type, int day, int n, const std::string& tag);

// The archive name on 22 December 2026.
std::string archive_name(const std::string& type);

}  // namespace rel
