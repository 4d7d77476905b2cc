// Orderly exit on SIGINT, SIGTERM or SIGHUP (the "stop signals"): the
// handler forwards the signal to the running child and waits for it, runs
// the registered undo, deletes the tracked work files, restores the terminal
// and exits with 128 + the signal number.
//
// The handler may only make async-signal-safe calls, so everything it needs
// (file names, the undo descriptor, the terminal restore bytes) is kept here
// in fixed storage. Each entry is updated with the stop signals blocked, so
// the handler never sees one half written.
#pragma once

#include <csignal>
#include <cstdint>
#include <string_view>

#include "platform/fd.h"
#include "platform/held_signals.h"

namespace logweed::platform {

inline constexpr int kTrackedFiles = 4;

void install_stop_signals();

// Ignores SIGXFSZ and SIGPIPE for good, so a write past the file size limit
// or into a pipe without readers fails with EFBIG or EPIPE and gets reported,
// instead of killing the program with its files half written. Children are
// spawned with these signals reset to the default (write_signal_set).
void ignore_write_signals();
sigset_t write_signal_set();

// Registers a work file (slot 0 to 3) to delete if a stop signal ends the
// program: a path, or a name in the directory given; an empty path clears
// the slot. A path too long for the fixed buffer is not registered. The
// directory's descriptor must stay open while the file is registered.
void track_work_file(int slot, std::string_view path, const Fd* directory = nullptr);

// Bytes written to standard output when a stop signal ends the program
// while the display is up; empty when nothing is drawn.
void set_terminal_restore(std::string_view bytes);

// An undo for one file if the program stops before its work is done:
// truncate it back to length through file (open for writing, and open
// until the undo is cancelled or replaced), or, if this program created
// it, unlink path. The undo only ever shortens a file: one found at or
// below length is left alone.
struct UndoAtStop {
  const Fd& file;
  std::uint64_t length = 0;
  std::string_view path;
  bool created = false;
  const Fd* directory = nullptr;  // path is a name in it; nullptr: a path
};
// One slot: a later call replaces the earlier undo. A stop signal runs it;
// cancel_undo_at_stop() disarms it, and undo_now() runs it (then disarms it)
// on an exit that comes without a signal.
void set_undo_at_stop(const UndoAtStop& undo);
void cancel_undo_at_stop();
void undo_now();

// A directory of the program's own (name, in the directory home) that
// files were moved into from home: at a stop, and at undo_private_directory_now(),
// each is moved back under its own name (never over a name taken
// meanwhile), then the directory goes with whatever else is in it. Both
// descriptors must stay open until it is cleared. Up to kMovedFiles names.
inline constexpr int kMovedFiles = 4;
void set_private_directory_at_stop(const Fd& home, std::string_view name, const Fd& directory);
// Adds a name moved into the directory (false when there is no room).
bool note_moved_file(std::string_view name);
// Forgets a name moved back.
void forget_moved_file(std::string_view name);
void undo_private_directory_now();

// The child a stop signal is forwarded to; the handler waits for it to exit
// before exiting itself. The outputs, unless -1 (a pty's master, the
// reading ends of pipes), are closed first, so the child cannot block
// writing where nobody reads. A child that leads a group of its own
// (whole_group) has the signal sent to its whole group, and what is left of
// the group is ended with SIGKILL once it has exited. pid 0 clears it.
void track_child(int pid, int output, int second_output = -1, bool whole_group = false);

// The stop signals, as a set.
sigset_t stop_signal_set();

// Blocks the stop signals for a scope, making its work atomic with respect
// to a stop: a signal that arrives meanwhile is delivered when the scope
// exits, by return or by throw.
class HeldStopSignals {
 public:
  HeldStopSignals() : held_(stop_signal_set()) {}

 private:
  HeldSignals held_;
};

}  // namespace logweed::platform
