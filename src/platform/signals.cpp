#include "platform/signals.h"

#include <csignal>
#include <cstring>
#include <unistd.h>

#include "platform/terminal.h"

namespace platform {

namespace {

constexpr std::size_t kPathRoom = 4096;

struct StopState {
  char paths[kTrackedFiles][kPathRoom];
  char restore[256];
  std::size_t restore_len;
};
StopState g_stop{};

void on_stop_signal(int sig) {
  for (auto& path : g_stop.paths) {
    if (path[0] != '\0') ::unlink(path);
  }
  if (g_stop.restore_len > 0) {
    [[maybe_unused]] ssize_t n = ::write(STDOUT_FILENO, g_stop.restore, g_stop.restore_len);
  }
  restore_terminal_input();
  ::_exit(128 + sig);
}

sigset_t stop_set() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

}  // namespace

void install_stop_signals() {
  struct sigaction sa {};
  sa.sa_handler = on_stop_signal;
  sa.sa_mask = stop_set();
  sa.sa_flags = 0;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &sa, nullptr);
}

void track_work_file(int slot, std::string_view path) {
  if (slot < 0 || slot >= kTrackedFiles) return;
  sigset_t set = stop_set();
  sigset_t old;
  ::sigprocmask(SIG_BLOCK, &set, &old);
  char* dst = g_stop.paths[slot];
  const std::size_t n = path.size() < kPathRoom - 1 ? path.size() : kPathRoom - 1;
  if (n > 0) std::memcpy(dst, path.data(), n);
  dst[n] = '\0';
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

void set_terminal_restore(std::string_view bytes) {
  sigset_t set = stop_set();
  sigset_t old;
  ::sigprocmask(SIG_BLOCK, &set, &old);
  const std::size_t n = bytes.size() < sizeof g_stop.restore ? bytes.size() : sizeof g_stop.restore;
  if (n > 0) std::memcpy(g_stop.restore, bytes.data(), n);
  g_stop.restore_len = n;
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

void hold_stop_signals() {
  sigset_t set = stop_set();
  ::sigprocmask(SIG_BLOCK, &set, nullptr);
}

void release_stop_signals() {
  sigset_t set = stop_set();
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
}

}  // namespace platform
