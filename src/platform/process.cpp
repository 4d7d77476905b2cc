#include "platform/process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>

#include "platform/clock.h"
#include "platform/signals.h"
#include "platform/system_calls.h"

extern char** environ;

namespace logweed::platform {

namespace {

// After this long without pty output the sink gets an empty chunk.
constexpr int kQuietMs = 50;
// After the child exits, its output is drained for at most this long: a
// grandchild holding the pty open could write forever, and the run must not
// wait for it.
constexpr int kDrainMs = 200;

std::vector<char*> c_arguments(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  return args;
}

// posix_spawn has no attribute for the child's umask: the program's own is
// set for the spawn, which the child inherits, and restored at once. No
// other thread of the program creates files.
class ChildUmask {
 public:
  explicit ChildUmask(std::optional<unsigned> mask) : set_(mask.has_value()) {
    if (set_) before_ = ::umask(static_cast<mode_t>(*mask & 0777));
  }
  ChildUmask(const ChildUmask&) = delete;
  ChildUmask& operator=(const ChildUmask&) = delete;
  ~ChildUmask() {
    if (set_) ::umask(before_);
  }

 private:
  bool set_;
  mode_t before_ = 0;
};

// The child's working directory, changed to in the child before its
// program runs.
int add_directory(posix_spawn_file_actions_t& actions, const ChildSetup& setup) {
  if (setup.directory == nullptr) return 0;
  return ::posix_spawn_file_actions_addfchdir_np(&actions, setup.directory->get());
}

// Spawns the child with an empty signal mask and, apart from the file
// actions, only descriptors 0 to 2 open, and registers it with the stop
// signal handler. Returns 0 or an errno.
int spawn_child(const std::vector<std::string>& argv, posix_spawn_file_actions_t& actions, pid_t& pid,
                const ChildSetup& setup, int pty_master = -1) {
  if (argv.empty()) return EINVAL;
  // Allocate first: running out of memory then just means the child was
  // not started, with nothing half set up.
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
  // Our own descriptors are close-on-exec; this also closes any a library
  // opened without the flag.
  if (int err = ::posix_spawn_file_actions_addclosefrom_np(&actions, 3); err != 0) return err;
#endif
  posix_spawnattr_t attr;
  if (int err = ::posix_spawnattr_init(&attr); err != 0) return err;
  sigset_t none;
  sigemptyset(&none);
  ::posix_spawnattr_setsigmask(&attr, &none);
  // Ignored signals stay ignored across exec; reset them to the default.
  const sigset_t ignored = write_signal_set();
  ::posix_spawnattr_setsigdefault(&attr, &ignored);
  ::posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

  std::fflush(nullptr);  // our buffered output must precede the child's
  int err = 0;
  {
    // A stop signal between spawn and track_child would leave the child
    // running unattended.
    const HeldStopSignals held;
    const ChildUmask umask_set(setup.umask);
    err = system_calls.spawn(&pid, args[0], &actions, &attr, args.data(), environ);
    if (err == ENOEXEC) err = system_calls.spawn(&pid, shell_args[0], &actions, &attr, shell_args.data(), environ);
    if (err == 0) track_child(pid, pty_master);
  }
  ::posix_spawnattr_destroy(&attr);
  return err;
}

// Waits for and reaps the child, retrying on EINTR.
Result<ChildEnd> wait_for_child(pid_t pid) {
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      const int error = errno;
      track_child(0, -1);
      return error_of(error, kWaitOp);
    }
  }
  track_child(0, -1);
  return ChildEnd{spawn_result_from_wait_status(status)};
}

// The child's end once it has ended; nothing while it runs.
std::optional<Result<ChildEnd>> child_end_if_over(pid_t pid) {
  int status = 0;
  pid_t done = 0;
  do {
    done = ::waitpid(pid, &status, WNOHANG);
  } while (done < 0 && errno == EINTR);
  if (done == 0) return std::nullopt;
  const int error = errno;
  track_child(0, -1);
  if (done == pid) return Result<ChildEnd>(ChildEnd{spawn_result_from_wait_status(status)});
  return Result<ChildEnd>(error_of(error, kWaitOp));
}

// The poll timeout: kQuietMs while the child runs; after it exits, the
// remaining drain time (0 once over).
int poll_timeout(bool ended, std::int64_t drain_until) {
  if (!ended) return kQuietMs;
  const std::int64_t left = drain_until - monotonic_ms();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Passes pty output to sink until the child has exited and the output is
// drained: until every writer has closed the pty, or kDrainMs after the
// exit at most. ended is set as soon as the child is reaped, so a caller
// knows whether it still has a child when sink throws.
void pump_pty(const Fd& master, pid_t pid, const OutputSink& sink, std::optional<Result<ChildEnd>>& ended) {
  char buffer[4096];
  std::int64_t drain_until = 0;
  for (;;) {
    if (!ended) {
      ended = child_end_if_over(pid);
      if (ended) drain_until = monotonic_ms() + kDrainMs;
    }
    const bool reaped = ended.has_value();
    const int timeout = poll_timeout(reaped, drain_until);
    if (reaped && timeout == 0) return;
    pollfd ready{master.get(), POLLIN, 0};
    const int n_ready = ::poll(&ready, 1, timeout);
    if (n_ready < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (n_ready == 0) {
      if (reaped) return;
      sink({});
      continue;
    }
    const ssize_t n = ::read(master.get(), buffer, sizeof buffer);
    if (n > 0) {
      sink(std::string_view(buffer, static_cast<std::size_t>(n)));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      // EOF, or EIO on Linux: every writer has closed the pty, and all data
      // written before that has already been read.
      return;
    }
  }
}

void set_close_on_exec(const Fd& file) { ::fcntl(file.get(), F_SETFD, FD_CLOEXEC); }

// Redirects the child's standard input and output where the caller gives
// them; dup2 clears close-on-exec on the target descriptor.
int add_streams(posix_spawn_file_actions_t& actions, ChildStreams streams) {
  if (streams.input != nullptr) {
    if (int err = ::posix_spawn_file_actions_adddup2(&actions, streams.input->get(), STDIN_FILENO); err != 0)
      return err;
  }
  if (streams.output != nullptr)
    return ::posix_spawn_file_actions_adddup2(&actions, streams.output->get(), STDOUT_FILENO);
  return 0;
}

// The file actions of one spawn, destroyed on every path.
class FileActions {
 public:
  FileActions() : error_(::posix_spawn_file_actions_init(&actions_)) {}
  FileActions(const FileActions&) = delete;
  FileActions& operator=(const FileActions&) = delete;
  ~FileActions() {
    if (error_ == 0) ::posix_spawn_file_actions_destroy(&actions_);
  }
  [[nodiscard]] int error() const { return error_; }
  posix_spawn_file_actions_t& get() { return actions_; }

 private:
  posix_spawn_file_actions_t actions_;
  int error_;
};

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

Result<ChildEnd> run_program(const std::vector<std::string>& argv, ChildStreams streams, const ChildSetup& setup) {
  pid_t pid = 0;
  {
    FileActions actions;
    int err = actions.error();
    if (err == 0) err = add_streams(actions.get(), streams);
    if (err == 0) err = add_directory(actions.get(), setup);
    if (err == 0) err = spawn_child(argv, actions.get(), pid, setup);
    if (err != 0) return error_of(err, kStartOp);
  }
  return wait_for_child(pid);
}

Result<ChildEnd> run_program_on_pty(const std::vector<std::string>& argv, PtySize size, const OutputSink& sink,
                                    ChildStreams streams, const ChildSetup& setup) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(size.rows);
  ws.ws_col = static_cast<unsigned short>(size.cols);
  int master_fd = -1;
  int slave_fd = -1;
  if (::openpty(&master_fd, &slave_fd, nullptr, nullptr, &ws) != 0) return last_error(kStartOp);
  Fd master(master_fd);
  Fd slave(slave_fd);
  // openpty has no close-on-exec flag; no other thread spawns processes, so
  // nothing can inherit the descriptors before this.
  set_close_on_exec(master);
  set_close_on_exec(slave);

  pid_t pid = 0;
  {
    FileActions actions;
    int err = actions.error();
    if (err == 0) err = ::posix_spawn_file_actions_adddup2(&actions.get(), slave.get(), STDOUT_FILENO);
    if (err == 0) err = ::posix_spawn_file_actions_adddup2(&actions.get(), slave.get(), STDERR_FILENO);
    if (err == 0) err = add_streams(actions.get(), streams);
    if (err == 0) err = add_directory(actions.get(), setup);
    if (err == 0) err = spawn_child(argv, actions.get(), pid, setup, master.get());
    if (err != 0) return error_of(err, kStartOp);
  }
  // Only the child may hold the slave side, or reading the master would
  // never see EOF.
  slave.reset();

  std::optional<Result<ChildEnd>> ended;
  try {
    pump_pty(master, pid, sink, ended);
  } catch (...) {
    // The sink failed (the screen could not be written to): the child may
    // still be at work on the caller's files, so it is waited for before
    // the failure goes on. With the master closed, its output fails.
    master.reset();
    if (!ended) wait_for_child(pid).ignore();
    throw;
  }
  if (ended) return std::move(*ended);
  // Close the master before waiting, so a child still writing gets an error
  // instead of blocking on a pty nobody reads.
  track_child(pid, -1);
  master.reset();
  return wait_for_child(pid);
}

std::string script_interpreter(const std::string& path) {
  const Result<Fd> file = open_fd(path, O_RDONLY | O_NONBLOCK);
  if (!file) return {};
  // The kernel reads at most this much of the "#!" line too (BINPRM_BUF_SIZE).
  char head[256];
  ssize_t n = 0;
  do {
    n = ::read(file->get(), head, sizeof head);
  } while (n < 0 && errno == EINTR);
  if (n < 2 || head[0] != '#' || head[1] != '!') return {};
  const std::string_view line(head + 2, static_cast<std::size_t>(n) - 2);
  const std::size_t start = line.find_first_not_of(" \t");
  if (start == std::string_view::npos) return {};
  std::size_t end = line.find_first_of(" \t\n", start);
  if (end == std::string_view::npos) {
    if (static_cast<std::size_t>(n) == sizeof head) return {};  // name truncated by the read
    end = line.size();
  }
  return std::string(line.substr(start, end - start));
}

}  // namespace logweed::platform
