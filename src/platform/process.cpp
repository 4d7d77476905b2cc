#include "platform/process.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/clock.h"
#include "platform/signals.h"

extern char** environ;

namespace platform {

namespace {

// A pty that stays quiet this long is reported to the sink as quiet.
constexpr int kQuietMs = 50;
// After the child has ended, what it wrote is drained for this long at
// most: a grandchild that holds the terminal open may go on writing there
// for ever, and the run must not wait for it.
constexpr int kDrainMs = 200;

std::vector<char*> c_arguments(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  return args;
}

// Starts the child with no signal blocked and, beyond what the file actions
// set up, only descriptors 0 to 2, and notes it for the stop signals.
// Returns 0 or the errno of the failure.
int spawn_child(const std::vector<std::string>& argv, posix_spawn_file_actions_t& actions,
                pid_t& pid, int pty_master = -1) {
  if (argv.empty()) return EINVAL;
  // Built before anything is set up: memory that runs out is a child that
  // could not be started, and leaves nothing half made.
  std::vector<char*> args;
  std::vector<std::string> shell;
  std::vector<char*> shell_args;
  try {
    args = c_arguments(argv);
    shell.push_back("/bin/sh");
    shell.insert(shell.end(), argv.begin(), argv.end());
    shell_args = c_arguments(shell);
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  }
#if defined(__GLIBC__) && (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 34))
  // Our descriptors are opened close-on-exec; this also covers any that a
  // library opened without it.
  if (int err = ::posix_spawn_file_actions_addclosefrom_np(&actions, 3); err != 0) return err;
#endif
  posix_spawnattr_t attr;
  if (int err = ::posix_spawnattr_init(&attr); err != 0) return err;
  sigset_t none;
  sigemptyset(&none);
  ::posix_spawnattr_setsigmask(&attr, &none);
  // The signals this program ignores would stay ignored in the child.
  const sigset_t ignored = write_signal_set();
  ::posix_spawnattr_setsigdefault(&attr, &ignored);
  ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::fflush(nullptr);  // what we printed comes before what the child prints
  int err = 0;
  {
    // A stop signal between the start and the note would leave the child
    // running on its own.
    const HeldStopSignals held;
    err = ::posix_spawn(&pid, args[0], &actions, &attr, args.data(), environ);
    if (err == ENOEXEC) err = ::posix_spawn(&pid, shell_args[0], &actions, &attr, shell_args.data(), environ);
    if (err == 0) track_child(pid, pty_master);
  }
  ::posix_spawnattr_destroy(&attr);
  return err;
}

SpawnResult lost_child(int error) {
  SpawnResult r;
  r.wait_error = error;
  return r;
}

// Waits for the child, through interrupted calls, and reaps it.
SpawnResult wait_for_child(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      track_child(0, -1);
      return lost_child(errno);
    }
  }
  track_child(0, -1);
  return {spawn_result_from_wait_status(status), 0};
}

bool child_has_ended(pid_t pid, SpawnResult& result) {
  int status = 0;
  pid_t done = 0;
  do {
    done = ::waitpid(pid, &status, WNOHANG);
  } while (done < 0 && errno == EINTR);
  if (done == 0) return false;
  track_child(0, -1);
  result = done == pid ? SpawnResult{spawn_result_from_wait_status(status), 0} : lost_child(errno);
  return true;
}

// How long poll may wait: the quiet moment while the child runs; after its
// end what is left of the drain, 0 once it is over.
int poll_timeout(bool ended, std::int64_t drain_until) {
  if (!ended) return kQuietMs;
  const std::int64_t left = drain_until - monotonic_ms();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Hands the pty's output to sink until the child has ended and its output
// is drained: until every writer has closed the terminal, or for kDrainMs
// after the end at most. Returns true, with the result, when the child has
// been reaped.
bool pump_pty(int master, pid_t pid, const OutputSink& sink, SpawnResult& result) {
  char buffer[4096];
  bool ended = false;
  std::int64_t drain_until = 0;
  for (;;) {
    if (!ended) {
      ended = child_has_ended(pid, result);
      if (ended) drain_until = monotonic_ms() + kDrainMs;
    }
    const int timeout = poll_timeout(ended, drain_until);
    if (ended && timeout == 0) return true;
    pollfd ready{master, POLLIN, 0};
    const int n_ready = ::poll(&ready, 1, timeout);
    if (n_ready < 0) {
      if (errno == EINTR) continue;
      return ended;
    }
    if (n_ready == 0) {
      if (ended) return true;
      sink({});
      continue;
    }
    const ssize_t n = ::read(master, buffer, sizeof buffer);
    if (n > 0) {
      sink(std::string_view(buffer, static_cast<std::size_t>(n)));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // End of file, or EIO on Linux: every writer has closed the terminal,
      // and the kernel hands over what was written before it says so.
      return ended;
    }
  }
}

void set_close_on_exec(int fd) { ::fcntl(fd, F_SETFD, FD_CLOEXEC); }

// The child's standard input and output, where the caller gives them. A
// dup2 onto the standard descriptor clears its close-on-exec flag.
int add_streams(posix_spawn_file_actions_t& actions, ChildStreams streams) {
  if (streams.input >= 0) {
    if (int err = ::posix_spawn_file_actions_adddup2(&actions, streams.input, STDIN_FILENO); err != 0) return err;
  }
  if (streams.output >= 0) return ::posix_spawn_file_actions_adddup2(&actions, streams.output, STDOUT_FILENO);
  return 0;
}

}  // namespace

int spawn_result_from_wait_status(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  const int sig = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  const Termination how = sig == SIGINT ? Termination::Interrupted : Termination::Signalled;
  return static_cast<int>(how) * 256 + (sig & 0xFF);
}

std::string signal_description(int signal) {
  const char* text = ::strsignal(signal);
  return text != nullptr ? text : "signal " + std::to_string(signal);
}

SpawnResult run_program(const std::vector<std::string>& argv, ChildStreams streams) {
  posix_spawn_file_actions_t actions;
  if (int err = ::posix_spawn_file_actions_init(&actions); err != 0) return {-1, err};
  pid_t pid = 0;
  int err = add_streams(actions, streams);
  if (err == 0) err = spawn_child(argv, actions, pid);
  ::posix_spawn_file_actions_destroy(&actions);
  if (err != 0) return {-1, err};
  return wait_for_child(pid);
}

SpawnResult run_program_on_pty(const std::vector<std::string>& argv, PtySize size,
                               const OutputSink& sink, ChildStreams streams) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(size.rows);
  ws.ws_col = static_cast<unsigned short>(size.cols);
  int master = -1;
  int slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, &ws) != 0) return {-1, errno};
  // openpty cannot open close-on-exec; we are single-threaded, so nothing
  // can spawn between the open and this.
  set_close_on_exec(master);
  set_close_on_exec(slave);

  posix_spawn_file_actions_t actions;
  int err = ::posix_spawn_file_actions_init(&actions);
  pid_t pid = 0;
  if (err == 0) {
    err = ::posix_spawn_file_actions_adddup2(&actions, slave, STDOUT_FILENO);
    if (err == 0) err = ::posix_spawn_file_actions_adddup2(&actions, slave, STDERR_FILENO);
    if (err == 0) err = add_streams(actions, streams);
    if (err == 0) err = spawn_child(argv, actions, pid, master);
    ::posix_spawn_file_actions_destroy(&actions);
  }
  // Only the child may hold the terminal's slave side, or reading would
  // never see it closed.
  ::close(slave);
  if (err != 0) {
    ::close(master);
    return {-1, err};
  }

  SpawnResult result;
  const bool reaped = pump_pty(master, pid, sink, result);
  // Closed before a remaining wait, so that a child still writing gets an
  // error instead of blocking on a terminal nobody reads.
  if (!reaped) track_child(pid, -1);
  ::close(master);
  if (!reaped) result = wait_for_child(pid);
  return result;
}

std::string script_interpreter(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return {};
  // The kernel reads no more than this of the line either.
  char head[256];
  ssize_t n = 0;
  do {
    n = ::read(fd, head, sizeof head);
  } while (n < 0 && errno == EINTR);
  ::close(fd);
  if (n < 2 || head[0] != '#' || head[1] != '!') return {};
  const std::string_view line(head + 2, static_cast<std::size_t>(n) - 2);
  const std::size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  std::size_t end = line.find_first_of(" \t\n", start);
  if (end == std::string_view::npos) {
    if (static_cast<std::size_t>(n) == sizeof head) return {};  // a name cut short by the read
    end = line.size();
  }
  return std::string(line.substr(start, end - start));
}

}  // namespace platform
