#include "platform/job_control.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/held_signals.h"
#include "platform/terminal.h"

namespace logweed::platform {

namespace {

struct JobControl {
  char leave[256];
  std::size_t leave_len;
  volatile sig_atomic_t repaint;
  volatile sig_atomic_t active;
};
JobControl g_job{};

sigset_t tstp_set() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGTSTP);
  return set;
}

void on_continue(int) {
  if (!g_job.active) return;
  requiet_terminal_input();
  g_job.repaint = 1;
}

void install(int sig, void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  ::sigaction(sig, &sa, nullptr);
}

void on_suspend(int) {
  const int saved_errno = errno;
  // The rest of the job may already be stopped and the shell own the
  // terminal; block SIGTTOU so writing the leave bytes cannot stop us first.
  {
    const HeldSignals held(SIGTTOU);
    if (g_job.leave_len > 0) {
      const char* at = g_job.leave;
      std::size_t left = g_job.leave_len;
      while (left > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, at, left);
        if (n > 0) {
          at += n;
          left -= static_cast<std::size_t>(n);
        } else if (n == 0 || errno != EINTR) {
          break;  // the terminal accepts nothing more: give up rather than spin
        }
      }
    }
    suspend_terminal_input();
  }
  // Now stop: default action, with SIGTSTP unblocked for it.
  install(SIGTSTP, SIG_DFL);
  sigset_t set = tstp_set();
  ::sigprocmask(SIG_UNBLOCK, &set, nullptr);
  ::raise(SIGTSTP);
  // Resumed by fg: restore our handler, the quiet modes and a repaint.
  ::sigprocmask(SIG_BLOCK, &set, nullptr);
  install(SIGTSTP, on_suspend);
  requiet_terminal_input();
  g_job.repaint = 1;
  errno = saved_errno;
}

}  // namespace

void begin_job_control(std::string_view leave_bytes) {
  set_suspend_bytes(leave_bytes);
  g_job.repaint = 0;
  g_job.active = 1;
  install(SIGCONT, on_continue);
  install(SIGTSTP, on_suspend);
}

void set_suspend_bytes(std::string_view leave_bytes) {
  const HeldSignals held(tstp_set());
  g_job.leave_len = copy_cut(g_job.leave, sizeof g_job.leave, leave_bytes);
}

void end_job_control() {
  g_job.active = 0;
  install(SIGTSTP, SIG_DFL);
  install(SIGCONT, SIG_DFL);
  g_job.repaint = 0;
}

bool take_repaint_request() {
  if (!g_job.repaint) return false;
  g_job.repaint = 0;
  return true;
}

void write_display(std::string_view bytes) {
  const HeldSignals held(tstp_set());
  // The display is shown as far as the terminal takes it; a frame it
  // refuses does not stop the run.
  write_to_stdout(bytes).ignore();
}

}  // namespace logweed::platform
