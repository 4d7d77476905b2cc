// Ending the program on SIGINT, SIGTERM or SIGHUP (the stop signals) in good
// order: the child it waits for stopped first, one file put back as it was,
// the temporary files it was making deleted, the terminal restored, and exit
// code 128 + the signal's number.
//
// The handler can only use what is safe inside a signal, so the names of the
// files, the descriptor and the bytes that restore the terminal are kept
// here, in fixed storage, by the code that makes them. Each is changed with
// the stop signals held, so that the handler finds it whole.
#pragma once

#include <csignal>
#include <cstdint>
#include <string_view>

#include "platform/held_signals.h"

namespace platform {

inline constexpr int kTrackedFiles = 4;

void install_stop_signals();

// A write past the file size limit or into a pipe that nobody reads must
// fail with EFBIG or EPIPE, to be reported, instead of ending the program
// with its files half made: SIGXFSZ and SIGPIPE are ignored for good. A
// child is started with these signals at their defaults (write_signal_set).
void ignore_write_signals();
sigset_t write_signal_set();

// Remembers a work file to delete if a signal ends the program (slot 0 to
// 3); an empty name forgets it.
void track_work_file(int slot, std::string_view path);

// The bytes written to standard output when a signal ends the program while
// the terminal shows the display; empty when nothing is drawn.
void set_terminal_restore(std::string_view bytes);

// A file that is to be put back as it stood if the program stops before
// its work is done: cut back to length through fd (open for writing on it),
// or, when this program created it, removed by path.
struct UndoAtStop {
  int fd = -1;
  std::uint64_t length = 0;
  std::string_view path;
  bool created = false;
};
// One file at a time; a later call takes the place of the earlier one. A
// stop signal does the undo on its own; cancel_undo_at_stop() keeps the
// file as it is from then on, and undo_now() does the undo at an end that
// comes without a signal (and cancels it).
void set_undo_at_stop(const UndoAtStop& undo);
void cancel_undo_at_stop();
void undo_now();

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
