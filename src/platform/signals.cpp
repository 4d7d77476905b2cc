#include "platform/signals.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/held_signals.h"
#include "platform/terminal.h"

namespace logweed::platform {

namespace {

constexpr std::size_t kPathRoom = 4096;

// The undo registered by set_undo_at_stop(), in fixed storage.
struct UndoSlot {
  bool set;
  bool created;
  int fd;
  off_t length;
  char path[kPathRoom];
};

struct StopState {
  char paths[kTrackedFiles][kPathRoom];
  char restore[256];
  std::size_t restore_len;
  UndoSlot undo;
  volatile sig_atomic_t child;
  volatile sig_atomic_t outputs[2];
  volatile sig_atomic_t whole_group;
};
StopState g_stop{};

// Async-signal-safe: system calls only.
void undo_file() {
  UndoSlot& u = g_stop.undo;
  if (!u.set) return;
  if (u.created) {
    ::unlink(u.path);
  } else {
    // Only ever shorten: a file already shorter is not extended.
    struct stat st {};
    if (::fstat(u.fd, &st) == 0 && st.st_size > u.length) {
      [[maybe_unused]] int ignored = ::ftruncate(u.fd, u.length);
    }
  }
  u.set = false;
}

void on_stop_signal(int sig) {
  if (g_stop.child > 0) {
    const pid_t child = g_stop.child;
    for (const sig_atomic_t output : g_stop.outputs) {
      if (output >= 0) ::close(output);
    }
    ::kill(g_stop.whole_group != 0 ? -child : child, sig);
    if (g_stop.whole_group != 0) {
      // Ended but not yet reaped, its pid still names its group.
      siginfo_t info{};
      while (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
      }
      ::kill(-child, SIGKILL);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  undo_file();
  for (auto& path : g_stop.paths) {
    if (path[0] != '\0') ::unlink(path);
  }
  if (g_stop.restore_len > 0) {
    [[maybe_unused]] ssize_t n = ::write(STDOUT_FILENO, g_stop.restore, g_stop.restore_len);
  }
  restore_terminal_input();
  ::_exit(128 + sig);
}

}  // namespace

sigset_t stop_signal_set() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

void install_stop_signals() {
  struct sigaction sa {};
  sa.sa_handler = on_stop_signal;
  sa.sa_mask = stop_signal_set();
  sa.sa_flags = 0;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &sa, nullptr);
  // An ignored SIGCHLD (inherited from our parent) makes the kernel reap
  // children automatically, and waitpid would lose their exit status.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  ::sigaction(SIGCHLD, &dfl, nullptr);
}

sigset_t write_signal_set() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  sigaddset(&set, SIGXFSZ);
  return set;
}

void ignore_write_signals() {
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (int sig : {SIGPIPE, SIGXFSZ}) ::sigaction(sig, &ignore, nullptr);
}

void track_work_file(int slot, std::string_view path) {
  if (slot < 0 || slot >= kTrackedFiles) return;
  const HeldStopSignals held;
  char* dst = g_stop.paths[slot];
  // A truncated path would name another file, so a too-long one is dropped.
  dst[path.size() < kPathRoom ? copy_cut(dst, kPathRoom - 1, path) : 0] = '\0';
}

void set_terminal_restore(std::string_view bytes) {
  const HeldStopSignals held;
  g_stop.restore_len = copy_cut(g_stop.restore, sizeof g_stop.restore, bytes);
}

void set_undo_at_stop(const UndoAtStop& undo) {
  const HeldStopSignals held;
  UndoSlot& u = g_stop.undo;
  u.path[copy_cut(u.path, kPathRoom - 1, undo.path)] = '\0';
  u.fd = undo.file.get();
  u.created = undo.created;
  u.length = static_cast<off_t>(undo.length);
  // A truncated path would name another file: never unlink by it.
  u.set = !undo.created || undo.path.size() < kPathRoom;
}

void cancel_undo_at_stop() {
  const HeldStopSignals held;
  g_stop.undo.set = false;
}

void undo_now() {
  const HeldStopSignals held;
  undo_file();
}

void track_child(int pid, int output, int second_output, bool whole_group) {
  const HeldStopSignals held;
  g_stop.child = pid;
  g_stop.outputs[0] = output;
  g_stop.outputs[1] = second_output;
  g_stop.whole_group = whole_group ? 1 : 0;
}

}  // namespace logweed::platform
