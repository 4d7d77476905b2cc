#include "platform/process.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string_view>

#include "platform/signals.h"
#include "platform/spawn.h"
#include "platform/system_calls.h"

extern char** environ;

namespace logweed::platform {

namespace {

std::vector<char*> c_arguments(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  args.reserve(argv.size() + 1);
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  return args;
}

// A child in a session of its own: setsid before its program runs.
short session_flags(const ChildSetup& setup) { return setup.own_session ? POSIX_SPAWN_SETSID : 0; }

// The child's environment: the one given, or the program's own. storage
// holds the pointers for the spawn.
char** child_environment(const ChildSetup& setup, std::vector<char*>& storage) {
  if (!setup.environment) return environ;
  storage = c_arguments(*setup.environment);
  return storage.data();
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

}  // namespace

namespace detail {

// Spawns the child with an empty signal mask and, apart from the file
// actions, only descriptors 0 to 2 open, set apart as setup says (in its
// working directory and with its umask too), and registers it with the stop signal handler (outputs are the descriptors
// it writes to that the handler must close). Returns 0 or an errno.
int spawn_child(const std::vector<std::string>& argv, posix_spawn_file_actions_t& actions, pid_t& pid,
                const ChildSetup& setup, ChildOutputs outputs) {
  if (argv.empty()) return EINVAL;
  // Allocate first: running out of memory then just means the child was
  // not started, with nothing half set up.
  std::vector<char*> args;
  std::vector<std::string> shell;
  std::vector<char*> shell_args;
  std::vector<char*> env_storage;
  char** env = environ;
  try {
    env = child_environment(setup, env_storage);
    args = c_arguments(argv);
    shell.push_back("/bin/sh");
    shell.insert(shell.end(), argv.begin(), argv.end());
    shell_args = c_arguments(shell);
  } catch (const std::bad_alloc&) {
    return ENOMEM;
  }
  // After the caller's actions: the directory's descriptor may be any
  // number, and descriptors from 3 up are closed below.
  if (int err = add_directory(actions, setup); err != 0) return err;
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
  ::posix_spawnattr_setflags(&attr,
                             static_cast<short>(POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | session_flags(setup)));

  std::fflush(nullptr);  // our buffered output must precede the child's
  int err = 0;
  {
    // A stop signal between spawn and track_child would leave the child
    // running unattended.
    const HeldStopSignals held;
    const ChildUmask umask_set(setup.umask);
    err = system_calls.spawn(&pid, args[0], &actions, &attr, args.data(), env);
    if (err == ENOEXEC) err = system_calls.spawn(&pid, shell_args[0], &actions, &attr, shell_args.data(), env);
    if (err == 0) track_child(pid, outputs.first, outputs.second, setup.own_session);
  }
  ::posix_spawnattr_destroy(&attr);
  return err;
}

namespace {

// For a child that leads a group of its own, once it has ended and before
// it is reaped (while its pid, the group's id, cannot be given to another
// process): ends what is left of its group.
void end_group_of_ended(pid_t pid, bool whole_group, int flags) {
  if (!whole_group) return;
  siginfo_t info{};
  int got = 0;
  do {
    got = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT | flags);
  } while (got < 0 && errno == EINTR);
  if (got == 0 && info.si_pid == pid) ::kill(-pid, SIGKILL);
}

}  // namespace

// Retries on EINTR.
Result<ChildEnd> wait_for_child(pid_t pid, bool whole_group) {
  end_group_of_ended(pid, whole_group, 0);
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

std::optional<Result<ChildEnd>> child_end_if_over(pid_t pid, bool whole_group) {
  end_group_of_ended(pid, whole_group, WNOHANG);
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

void set_close_on_exec(const Fd& file) { ::fcntl(file.get(), F_SETFD, FD_CLOEXEC); }

// dup2 clears close-on-exec on the target descriptor.
int add_streams(posix_spawn_file_actions_t& actions, ChildStreams streams) {
  if (streams.input != nullptr) {
    if (int err = ::posix_spawn_file_actions_adddup2(&actions, streams.input->get(), STDIN_FILENO); err != 0)
      return err;
  }
  if (streams.output != nullptr)
    return ::posix_spawn_file_actions_adddup2(&actions, streams.output->get(), STDOUT_FILENO);
  return 0;
}

}  // namespace detail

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
  using namespace detail;
  pid_t pid = 0;
  {
    FileActions actions;
    int err = actions.error();
    if (err == 0) err = add_streams(actions.get(), streams);
    if (err == 0) err = spawn_child(argv, actions.get(), pid, setup);
    if (err != 0) return error_of(err, kStartOp);
  }
  return wait_for_child(pid, setup.own_session);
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
