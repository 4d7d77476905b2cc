#include "platform/signals.h"

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/held_signals.h"
#include "platform/terminal.h"

namespace platform {

namespace {

constexpr std::size_t kPathRoom = 4096;

struct ArchiveFile {
  bool tracked;
  bool created;
  int fd;
  off_t length;
  char path[kPathRoom];
};

struct StopState {
  char paths[kTrackedFiles][kPathRoom];
  char restore[256];
  std::size_t restore_len;
  ArchiveFile archive;
  volatile sig_atomic_t child;
  volatile sig_atomic_t pty_master;
};
StopState g_stop{};

// Safe inside a signal handler: system calls only.
void put_back_archive() {
  ArchiveFile& a = g_stop.archive;
  if (!a.tracked) return;
  if (a.created) {
    ::unlink(a.path);
  } else {
    [[maybe_unused]] int ignored = ::ftruncate(a.fd, a.length);
  }
  a.tracked = false;
}

void on_stop_signal(int sig) {
  if (g_stop.child > 0) {
    if (g_stop.pty_master >= 0) ::close(g_stop.pty_master);
    ::kill(g_stop.child, sig);
    int status = 0;
    while (::waitpid(g_stop.child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  put_back_archive();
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
  // An ignored SIGCHLD (inherited from whatever started us) would have the
  // archiver reaped behind our back, and its result lost.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  ::sigaction(SIGCHLD, &dfl, nullptr);
}

void track_work_file(int slot, std::string_view path) {
  if (slot < 0 || slot >= kTrackedFiles) return;
  const HeldStopSignals held;
  char* dst = g_stop.paths[slot];
  dst[copy_cut(dst, kPathRoom - 1, path)] = '\0';
}

void set_terminal_restore(std::string_view bytes) {
  const HeldStopSignals held;
  g_stop.restore_len = copy_cut(g_stop.restore, sizeof g_stop.restore, bytes);
}

void track_archive_file(int fd, std::string_view path, bool created, unsigned long long length) {
  const HeldStopSignals held;
  ArchiveFile& a = g_stop.archive;
  a.path[copy_cut(a.path, kPathRoom - 1, path)] = '\0';
  a.fd = fd;
  a.created = created;
  a.length = static_cast<off_t>(length);
  a.tracked = !created || path.size() < kPathRoom;
}

void forget_archive_file() {
  const HeldStopSignals held;
  g_stop.archive.tracked = false;
}

void put_back_archive_file() {
  const HeldStopSignals held;
  put_back_archive();
}

void track_child(int pid, int pty_master) {
  const HeldStopSignals held;
  g_stop.child = pid;
  g_stop.pty_master = pty_master;
}

}  // namespace platform
