// Ending a run on SIGINT, SIGTERM or SIGHUP like an error stop: the work
// files deleted, the terminal restored, exit code 128 + the signal's number.
//
// The handler can only use what is safe inside a signal, so the names of the
// files to delete and the bytes that restore the terminal are kept here, in
// fixed storage, by the code that makes them.
#pragma once

#include <csignal>
#include <string_view>

#include "platform/held_signals.h"

namespace platform {

inline constexpr int kTrackedFiles = 4;

void install_stop_signals();

// Remembers a file to delete if a signal ends the run (slot 0 to 3); an
// empty name forgets it.
void track_work_file(int slot, std::string_view path);

// The bytes written to standard output when a signal ends the run while the
// terminal shows the display; empty when nothing is drawn.
void set_terminal_restore(std::string_view bytes);

// The archive file as it stood before the run, put back when the run ends
// with the log untouched: cut back to length through fd (open for writing
// on it), or removed when the run created it (created). A signal puts it
// back on its own; put_back_archive_file() does it at any other such end.
void track_archive_file(int fd, std::string_view path, bool created, unsigned long long length);
void forget_archive_file();
void put_back_archive_file();

// The child a stop signal is passed on to; the program waits for it to end
// before it exits. pty_master, when not -1, is closed first, so that the
// child is never blocked writing to a terminal nobody reads. pid 0 forgets.
void track_child(int pid, int pty_master);

// The stop signals, as a set.
sigset_t stop_signal_set();

// Holds the stop signals back for a scope, so that what is done in it is
// all or nothing to a stop: a signal that comes meanwhile is acted on when
// the scope is left, by a return or a throw alike.
class HeldStopSignals {
 public:
  HeldStopSignals() : held_(stop_signal_set()) {}

 private:
  HeldSignals held_;
};

}  // namespace platform
