/*
 * Starts a program as a child process and gathers how it ended and what it wrote. A Launch, filled
 * in by launch() or tool(), becomes an argument vector and an environment; Running then opens the
 * outputs, forks, and lets the child arrange descriptors, signals, user, directory and limits
 * before the exec. The parent polls with try_reap(), which alone calls waitpid, so reaped_ decides
 * whether the pid may still be signalled. Terminal output has to be read while waiting and gathers
 * in terminal_text_; other captured output stays in files until finish() makes the Result.
 */
#include "support/launcher.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "support/test_files.h"

namespace fs = std::filesystem;

namespace logweed::test_support {

std::string logweed_binary() {
  if (const char* bin = std::getenv("LOGWEED_BIN")) return bin;
  return LOGWEED_BIN_DEFAULT;
}

std::string copy_of_program(const std::string& dir) {
  const std::string prog = dir + "/prog";
  ::mkdir(prog.c_str(), 0755);
  std::string to = prog + "/logweed";
  // The mode is set by a chmod after the copy, since chmod is not cut by the umask and another
  // user must be able to execute the file.
  copy_file(logweed_binary(), to);
  ::chmod(to.c_str(), 0755);
  return to;
}

std::optional<Identity> unprivileged_user() {
  if (::geteuid() != 0) return std::nullopt;
  const passwd* pw = ::getpwnam("nobody");
  // An account with uid 0 would still be root, so it counts as no unprivileged user.
  if (pw == nullptr || pw->pw_uid == 0) return std::nullopt;
  return Identity{pw->pw_uid, pw->pw_gid};
}

Launch launch(const std::string& dir, std::vector<std::string> args, const std::string& when) {
  Launch l;
  l.dir = dir;
  l.args = std::move(args);
  l.when = when;
  return l;
}

Launch tool(const std::string& dir, std::vector<std::string> argv) {
  Launch l;
  l.dir = dir;
  // An empty argv leaves program empty, which Running takes to mean the built program.
  if (!argv.empty()) {
    l.program = argv.front();
    l.args.assign(argv.begin() + 1, argv.end());
  }
  // A Launch starts with when at kToday; without this reset the tool would run on the frozen
  // clock.
  l.when.reset();
  return l;
}

std::string Result::describe() const {
  std::ostringstream s;
  s << "exit " << exit_code;
  if (signal != 0) s << " (signal " << signal << ")";
  s << "\n--- stdout\n" << out.substr(0, 4000) << "\n--- stderr\n" << err.substr(0, 4000);
  return s.str();
}

namespace {

constexpr const char* kSystemPath = "/usr/local/bin:/usr/bin:/bin";

// A sanitizer build's runtime, a shared library, insists on being loaded
// first; libfaketime is preloaded before it, which is harmless.
std::string sanitizer_options(const char* name, const std::string& extra) {
  const char* given = std::getenv(name);
  std::string value = given != nullptr ? given : "";
  // What the caller's environment gives stays in front and the extra follows after a colon: "a=1"
  // and "b=0" give "a=1:b=0", and with nothing given just "b=0".
  if (!extra.empty()) value += (value.empty() ? "" : ":") + extra;
  return value;
}

// A bare program name, looked up along the run's PATH as a shell would.
std::string resolve(const std::string& program, const std::string& path) {
  if (program.find('/') != std::string::npos) return program;
  std::istringstream dirs(path);
  for (std::string d; std::getline(dirs, d, ':');) {
    std::string candidate = d;
    candidate.append("/").append(program);
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  // Found nowhere, the bare name goes to execve, which searches no PATH: unless the launch's
  // directory holds such a file, the child exits with 127.
  return program;
}

// In the child before exec: libfaketime names its shared memory after the
// process id, and a file of that name left by a killed process of the
// same id would stop it. Async-signal-safe (no allocation).
void remove_stale_faketime_files() {
  char digits[24];
  int n = 0;
  // The digits come out last one first: pid 4711 is stored as 1, 1, 7, 4, and the copy loop below
  // walks back from n - 1.
  for (long pid = ::getpid(); pid > 0 && n < 20; pid /= 10) digits[n++] = static_cast<char>('0' + pid % 10);
  for (const char* prefix : {"/dev/shm/faketime_shm_", "/dev/shm/sem.faketime_sem_"}) {
    // The longer prefix has 26 characters; with at most 20 digits and the final zero that is 47
    // bytes.
    char path[64];
    std::size_t len = 0;
    for (const char* p = prefix; *p != '\0'; ++p) path[len++] = *p;
    for (int i = n - 1; i >= 0; --i) path[len++] = digits[i];
    path[len] = '\0';
    ::unlink(path);
  }
}

// libfaketime keeps a shared-memory segment per process and removes it at
// exit; a program that was killed or ended through _exit leaves it behind.
void remove_faketime_leftovers(pid_t pid) {
  const std::string id = std::to_string(pid);
  ::unlink(("/dev/shm/faketime_shm_" + id).c_str());
  ::unlink(("/dev/shm/sem.faketime_sem_" + id).c_str());
}

// Strings for execve, kept alive until the exec.
class CStrings {
 public:
  void add(std::string s) { owned_.push_back(std::move(s)); }
  // NAME=value, in place of an earlier one of that name.
  void set(const std::string& name, const std::string& value) {
    // The "=" is part of the prefix, so setting TERM leaves a variable such as TERMINFO alone.
    const std::string prefix = name + "=";
    std::erase_if(owned_, [&](const std::string& s) { return s.compare(0, prefix.size(), prefix) == 0; });
    owned_.push_back(prefix + value);
  }
  // Call this after the last add() or set(): the pointers lead into owned_, whose strings may move
  // when it grows. They hold as long as this object lives unchanged.
  char** finish() {
    ptrs_.clear();
    for (auto& s : owned_) ptrs_.push_back(s.data());
    ptrs_.push_back(nullptr);
    return ptrs_.data();
  }

 private:
  std::vector<std::string> owned_;
  std::vector<char*> ptrs_;
};

// The launch's directories, then the system's.
std::string search_path(const Launch& launch) {
  std::string path;
  // With no path_dirs and dir "/t" the result is "/t/bin:/usr/local/bin:/usr/bin:/bin".
  for (const auto& d : launch.path_dirs.empty() ? std::vector<std::string>{launch.dir + "/bin"} : launch.path_dirs)
    path += d + ":";
  return path + kSystemPath;
}

CStrings environment_of(const Launch& launch) {
  CStrings env;
  env.set("PATH", search_path(launch));
  env.set("TZ", "Europe/Berlin");
  env.set("LANG", "C");
  if (launch.when) {
    // Checked here because the dynamic loader only warns about a library it cannot preload, and
    // the program would then run on the real clock.
    if (::access(LOGWEED_LIBFAKETIME, R_OK) != 0)
      throw std::runtime_error("no libfaketime at \"" LOGWEED_LIBFAKETIME "\" (scripts/deps.sh installs faketime)");
    env.set("LD_PRELOAD", LOGWEED_LIBFAKETIME);
    env.set("FAKETIME", *launch.when);
    // The monotonic clock keeps running, so that waits and timeouts measured by it still pass
    // while the date stands still.
    env.set("FAKETIME_DONT_FAKE_MONOTONIC", "1");
  }
  env.set("ASAN_OPTIONS", sanitizer_options("ASAN_OPTIONS", "verify_asan_link_order=0"));
  env.set("UBSAN_OPTIONS", sanitizer_options("UBSAN_OPTIONS", ""));
  if (launch.terminal) env.set("TERM", "xterm");
  // Last, so that a test's value replaces one set above. A PATH given here reaches the program but
  // does not change where resolve() looks for it.
  for (const auto& [name, value] : launch.env) env.set(name, value);
  return env;
}

// A descriptor for standard output or error that is no file to read back;
// -1 for Sink::Captured.
int sink_descriptor(Sink sink) {
  if (sink == Sink::DevFull) return ::open("/dev/full", O_WRONLY | O_CLOEXEC);
  if (sink != Sink::ClosedPipe) return -1;
  // The writing end is close-on-exec like the other descriptors; dup2 in the child makes the copy
  // that survives the exec.
  int ends[2];
  if (::pipe2(ends, O_CLOEXEC) != 0) throw std::runtime_error("pipe failed");
  ::close(ends[0]);  // nobody reads
  return ends[1];
}

}  // namespace

Running::Running(const Launch& launch) {
  const std::string out_path = outputs_.path("stdout");
  const std::string err_path = outputs_.path("stderr");

  CStrings argv;
  argv.add(launch.program.empty() ? logweed_binary() : resolve(launch.program, search_path(launch)));
  for (const auto& a : launch.args) argv.add(a);
  CStrings envp = environment_of(launch);

  // Standard input is empty on a terminal launch too: a program that reads it gets end of file at
  // once and cannot hang there.
  const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  int out = -1;
  int err = -1;
  int slave = -1;
  if (launch.terminal) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    if (::openpty(&pty_master_, &slave, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
    ::fcntl(pty_master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
  } else {
    out = launch.out_to == Sink::Captured ? ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)
                                          : sink_descriptor(launch.out_to);
    // The offset belongs to the open file, which the child shares after fork and dup2, so placing
    // it here in the parent is enough.
    if (launch.out_to == Sink::Captured && launch.out_offset > 0) {
      if (::ftruncate(out, static_cast<off_t>(launch.out_offset)) != 0 ||
          ::lseek(out, static_cast<off_t>(launch.out_offset), SEEK_SET) < 0)
        throw std::runtime_error("cannot place standard output at its offset");
    }
    err = launch.err_to == Sink::Captured ? ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644)
                                          : sink_descriptor(launch.err_to);
  }
  if (launch.as) {
    // The other user must be able to write its outputs.
    [[maybe_unused]] const int given = ::chown(outputs_.dir().c_str(), launch.as->uid, launch.as->gid);
  }
  // Taken before the fork because finish() allocates, which the child must not do; argv and envp
  // own the strings and stay in scope until the exec.
  char** child_argv = argv.finish();
  char** child_envp = envp.finish();
  const std::string dir = launch.dir;
  const std::optional<Identity> as = launch.as;
  const mode_t mask = launch.umask_value;
  const bool terminal = launch.terminal;
  const std::vector<ResourceLimit> limits = launch.limits;

  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // Only async-signal-safe calls from here on.
    if (terminal) {
      ::setsid();
      ::ioctl(slave, TIOCSCTTY, 0);
      // Both streams go to the one terminal, so their text arrives mixed in Result::out and
      // Result::err stays empty.
      out = err = slave;
    }
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    // Only these three: whatever the test runner left open would count
    // against a descriptor limit.
    ::close_range(3, ~0u, 0);
    // A blocked mask and ignored signals would pass through the exec to the program, so both are
    // reset.
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    ::sigaction(SIGPIPE, &dfl, nullptr);
    ::sigaction(SIGXFSZ, &dfl, nullptr);
    // The exec keeps the pid, so these are the very names the program will use. It comes before
    // the change of user, who might not be allowed to remove another user's files.
    remove_stale_faketime_files();
    if (as) {
      // Groups first and the user last, since after setuid the right to change groups is gone. The
      // exit codes tell failed steps apart: 124 a limit, 125 the user, 126 the directory, 127 the
      // exec.
      if (::setgroups(0, nullptr) != 0 || ::setgid(as->gid) != 0 || ::setuid(as->uid) != 0) ::_exit(125);
    }
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::umask(mask);
    // Limits come last so that they do not hinder the steps above. After a change of user, a value
    // above the present hard limit is refused and ends in 124.
    for (const ResourceLimit& limit : limits) {
      const rlimit value{static_cast<rlim_t>(limit.value), static_cast<rlim_t>(limit.value)};
      if (::setrlimit(limit.resource, &value) != 0) ::_exit(124);
    }
    ::execve(child_argv[0], child_argv, child_envp);
    ::_exit(127);
  }
  ::close(in);
  // On a terminal launch out and err are still -1 here, as only the child's copies were set to the
  // slave.
  if (out >= 0) ::close(out);
  if (err >= 0) ::close(err);
  if (slave >= 0) ::close(slave);
}

Running::~Running() {
  // The check of pid_ matters because kill with -1 would signal every process this one may reach.
  if (!reaped_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    finish();
  }
  if (pty_master_ >= 0) ::close(pty_master_);
}

bool Running::try_reap() {
  if (reaped_) return true;
  // WNOHANG gives 0 while the program runs. Once it is reaped, status_ is kept and waitpid is not
  // called again, as the pid may then pass to another process.
  if (::waitpid(pid_, &status_, WNOHANG) == pid_) reaped_ = true;
  return reaped_;
}

void Running::pump_terminal(int timeout_ms) {
  // Without a terminal this is only a sleep, which keeps the waiting loop in finish() from
  // spinning.
  if (pty_master_ < 0) {
    if (timeout_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
    return;
  }
  pollfd p{pty_master_, POLLIN, 0};
  if (::poll(&p, 1, timeout_ms) <= 0) return;
  char buf[65536];
  const ssize_t n = ::read(pty_master_, buf, sizeof buf);
  // An end of file or an error adds nothing; that the program has ended is learnt from try_reap()
  // alone.
  if (n > 0) terminal_text_.append(buf, static_cast<std::size_t>(n));
}

bool Running::ended_within(std::chrono::microseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // Asked before the time is checked, so a limit of zero still reports a program that has
    // already ended.
    if (try_reap()) return true;
    const auto now = std::chrono::steady_clock::now();
    if (now >= until) return false;
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(until - now);
    if (pty_master_ >= 0) {
      // A full terminal buffer would block the program, so it is emptied while waiting, in slices
      // of 5 ms at most; with less than 1 ms left the timeout is 0 and poll returns at once.
      pump_terminal(static_cast<int>(std::min<long long>(left.count() / 1000, 5)));
    } else {
      std::this_thread::sleep_for(std::min(left, std::chrono::microseconds(200)));
    }
  }
}

bool Running::send(int sig) {
  // Tries to reap instead of just reading reaped_: kill succeeds on a program that has ended but
  // was not waited for, and the caller would take the signal as delivered.
  if (try_reap()) return false;
  return ::kill(pid_, sig) == 0;
}

Result Running::finish() {
  while (!try_reap()) pump_terminal(pty_master_ >= 0 ? 20 : 1);
  // Only after the reaping, when the program can no longer be using these files.
  remove_faketime_leftovers(pid_);
  if (pty_master_ >= 0) {
    // What the program wrote before it ended is still in the terminal.
    for (;;) {
      pollfd p{pty_master_, POLLIN, 0};
      if (::poll(&p, 1, 0) <= 0) break;
      char buf[65536];
      const ssize_t n = ::read(pty_master_, buf, sizeof buf);
      if (n <= 0) break;
      terminal_text_.append(buf, static_cast<std::size_t>(n));
    }
  }
  Result r;
  if (WIFEXITED(status_)) {
    r.exit_code = WEXITSTATUS(status_);
  } else if (WIFSIGNALED(status_)) {
    r.signal = WTERMSIG(status_);
    // As a shell reports it: SIGKILL, signal 9, gives 137.
    r.exit_code = 128 + r.signal;
  }
  if (pty_master_ >= 0) {
    r.out = terminal_text_;
  } else {
    r.out = slurp(outputs_.path("stdout"));  // nothing when it went elsewhere
    r.err = slurp(outputs_.path("stderr"));
  }
  return r;
}

Result run(const Launch& launch) {
  Running r(launch);
  return r.finish();
}

}  // namespace logweed::test_support
