#include "platform/terminal.h"

#include <langinfo.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/held_signals.h"
#include "platform/name_case.h"

namespace logweed::platform {

namespace {

// Static storage: the signal handlers restore these modes.
struct InputModes {
  termios original;
  termios quiet;
  volatile sig_atomic_t saved;    // original holds the modes to restore
  volatile sig_atomic_t applied;  // the terminal is in the quiet modes
};
InputModes g_modes{};

// tcsetattr with SIGTTOU blocked, so it works even after the shell has
// taken the terminal back: on Ctrl-Z or Ctrl-C the rest of the job may stop
// or exit first, and a background process calling tcsetattr would otherwise
// be stopped by SIGTTOU and never resume.
void set_modes(const termios& modes) {
  const int saved_errno = errno;
  {
    const HeldSignals held(SIGTTOU);
    while (::tcsetattr(STDOUT_FILENO, TCSANOW, &modes) != 0 && errno == EINTR) {
    }
  }
  errno = saved_errno;
}

// Only the foreground process group may change the terminal modes; in the
// background they belong to whoever is in the foreground.
bool in_foreground() { return ::tcgetpgrp(STDOUT_FILENO) == ::getpgrp(); }

// Writes all bytes, retrying short writes and EINTR.
Status write_all_to(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n == 0) {
      return error_of(EIO, "write");  // a zero-byte write makes no progress: fail rather than spin
    } else if (errno != EINTR) {
      return last_error("write");
    }
  }
  return {};
}

}  // namespace

bool output_is_terminal() { return ::isatty(STDOUT_FILENO) == 1; }

bool term_can_show_display(const char* term) {
  return term != nullptr && term[0] != '\0' && std::strcmp(term, "dumb") != 0;
}

bool terminal_can_show_display() { return term_can_show_display(std::getenv("TERM")); }

bool codeset_is_utf8(std::string_view codeset) {
  return same_ignoring_case(codeset, "UTF-8") || same_ignoring_case(codeset, "UTF8");
}

bool locale_is_utf8() {
  // Query the user's locale and restore ours, so the program's character
  // classification stays that of the "C" locale.
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string previous = current != nullptr ? current : "C";
  if (std::setlocale(LC_CTYPE, "") == nullptr) return false;
  const char* codeset = ::nl_langinfo(CODESET);
  const bool utf8 = codeset != nullptr && codeset_is_utf8(codeset);
  std::setlocale(LC_CTYPE, previous.c_str());
  return utf8;
}

TerminalSize terminal_size() {
  TerminalSize size;
  winsize ws{};
  if (::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    size.rows = ws.ws_row;
    size.cols = ws.ws_col;
  }
  return size;
}

Status write_to_stdout(std::string_view bytes) { return write_all_to(STDOUT_FILENO, bytes); }
void write_to_stderr(std::string_view bytes) { write_all_to(STDERR_FILENO, bytes).ignore(); }

void quiet_terminal_input() {
  if (g_modes.saved || !in_foreground()) return;
  termios modes{};
  if (::tcgetattr(STDOUT_FILENO, &modes) != 0) return;
  g_modes.original = modes;
  // Turn off echo only: typed keys stay queued for the shell after we exit,
  // and Ctrl-C and Ctrl-Z still raise their signals.
  modes.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
  g_modes.quiet = modes;
  g_modes.saved = 1;
  g_modes.applied = 1;
  set_modes(g_modes.quiet);
}

void requiet_terminal_input() {
  if (!g_modes.saved || g_modes.applied || !in_foreground()) return;
  g_modes.applied = 1;
  set_modes(g_modes.quiet);
}

void suspend_terminal_input() {
  if (!g_modes.applied) return;
  g_modes.applied = 0;
  set_modes(g_modes.original);
}

void restore_terminal_input() {
  suspend_terminal_input();
  g_modes.saved = 0;
}

}  // namespace logweed::platform
