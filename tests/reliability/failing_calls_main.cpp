// The program built with fault injection into its system calls, simulating
// a full disk, an I/O error, a rename across file systems, or a call
// interrupted by a signal. Tests list the faults in LOGWEED_TEST_FAULTS,
// one per line:
//
//   write ENOSPC NAME BYTES   writes to NAME accept BYTES in total, then fail
//   fsync EIO NAME            an fsync of NAME fails
//   rename EXDEV NAME         a rename of NAME fails
//   read EINTR NAME           each read of NAME is interrupted once first
//   write EINTR NAME          the same for writes
//   lease EACCES NAME         leases on NAME are refused (another file system, no permission)
//   new ENOMEM * N            the N-th allocation through operator new (from
//                             1, counted from the start of the program's
//                             main) throws std::bad_alloc, as when memory
//                             runs out
//
// and, to drive a writer's race with the replacement step by step:
//
//   rename LATE NAME          a writer opens the log by name right before the
//                             rename of NAME and writes a line into the file
//                             it opened right after it
//   rename RACE NAME          the same, and a second writer opens the log by
//                             name right after the rename and writes a line
//                             in two halves, 20 ms apart
//
// and, to do what another user could do at an instant of the run, with
// the rest of the line as a command run through /bin/sh in the program's
// current directory, once:
//
//   close RUN NAME COMMAND    right after NAME (a file the program wrote)
//                             is closed: the day's archive file, written
//   spawn RUN NAME COMMAND    right before a child whose program file is
//                             NAME is started: the archiver, about to start
//   fsync RUN NAME COMMAND    right after NAME is synced
//   remove RUN NAME COMMAND   right after NAME is removed
//
// (A COMMAND of `kill -KILL $PPID` ends the program at that instant, as a
// power cut would.)
//
// NAME is a file name without directory, or * for every file.
//
// With LOGWEED_TEST_PEAK set to a path, the most bytes the program held at
// once through operator new (from the start of its main) are written there
// as a decimal number when it ends: a figure of the program's own, which
// the machine's load cannot change.
//
// Only this test build reads the variables; the program itself has no such
// switch.
#include <fcntl.h>
#include <malloc.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <new>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "main/run.h"
#include "platform/system_calls.h"

namespace logweed {

namespace {

struct Fault {
  std::string call;
  int error = 0;
  std::string name;
  long long bytes = -1;      // what a full disk still takes
  bool interrupted = false;  // the last call was failed with EINTR
  std::string command;       // for RUN: what to run, once
};

std::vector<Fault> g_faults;
platform::SystemCalls g_host;

// The races a test drives instead of an error.
constexpr int kLate = -1;
constexpr int kRace = -2;
// A command to run at the call's instant instead.
constexpr int kRun = -3;
// The allocation that is to fail, counted down; 0 once it has, or when none is to.
std::atomic<long long> g_allocations_to_failure{0};
// The bytes held through operator new now, and at most, once counting is on.
std::atomic<bool> g_counting{false};
std::atomic<long long> g_held{0};
std::atomic<long long> g_most_held{0};

void count_new(void* p) {
  if (p == nullptr || !g_counting.load(std::memory_order_relaxed)) return;
  const long long now = g_held += static_cast<long long>(::malloc_usable_size(p));
  long long most = g_most_held.load(std::memory_order_relaxed);
  while (now > most && !g_most_held.compare_exchange_weak(most, now)) {
  }
}
void count_delete(void* p) {
  if (p != nullptr && g_counting.load(std::memory_order_relaxed))
    g_held -= static_cast<long long>(::malloc_usable_size(p));
}

int errno_named(const std::string& name) {
  if (name == "ENOSPC") return ENOSPC;
  if (name == "EIO") return EIO;
  if (name == "EXDEV") return EXDEV;
  if (name == "EINTR") return EINTR;
  if (name == "EACCES") return EACCES;
  if (name == "LATE") return kLate;
  if (name == "RACE") return kRace;
  if (name == "RUN") return kRun;
  if (name == "ENOMEM") return ENOMEM;
  std::abort();
}

void write_all(int fd, const std::string& bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = g_host.write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return;
    done += static_cast<std::size_t>(n);
  }
}

std::string base_name(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::string name_of_fd(int fd) {
  char buf[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
  return n > 0 ? base_name(std::string(buf, static_cast<std::size_t>(n))) : std::string();
}

// NAME "*" stands for every file.
Fault* fault_for(const char* call, const std::string& name) {
  for (Fault& f : g_faults) {
    if (f.call == call && (f.name == name || f.name == "*")) return &f;
  }
  return nullptr;
}

// An interrupted call fails once with EINTR, then goes through.
bool interrupt(Fault& f) {
  if (f.error != EINTR) return false;
  f.interrupted = !f.interrupted;
  if (f.interrupted) errno = EINTR;
  return f.interrupted;
}

ssize_t faulty_read(int fd, void* buf, std::size_t n) {
  Fault* f = fault_for("read", name_of_fd(fd));
  if (f != nullptr && interrupt(*f)) return -1;
  return g_host.read(fd, buf, n);
}

ssize_t faulty_write(int fd, const void* buf, std::size_t n) {
  Fault* f = fault_for("write", name_of_fd(fd));
  if (f == nullptr) return g_host.write(fd, buf, n);
  if (interrupt(*f)) return -1;
  if (f->bytes < 0) return g_host.write(fd, buf, n);
  if (f->bytes == 0) {
    errno = f->error;
    return -1;
  }
  const std::size_t room = static_cast<std::size_t>(f->bytes);
  const ssize_t w = g_host.write(fd, buf, n < room ? n : room);
  if (w > 0) f->bytes -= w;
  return w;
}

// Runs a RUN fault's command once.
void run_once(Fault& f);

int faulty_fsync(int fd) {
  Fault* f = fault_for("fsync", name_of_fd(fd));
  if (f != nullptr && f->error == kRun) {
    const int result = g_host.fsync(fd);
    const int err = errno;
    run_once(*f);
    errno = err;
    return result;
  }
  if (f != nullptr && !interrupt(*f)) {
    errno = f->error;
    return -1;
  }
  return g_host.fsync(fd);
}

// True while an open is waiting for a lease on the file open at fd to be
// let go: the system lists such a lease as breaking.
bool lease_breaking(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return false;
  const std::string inode = ":" + std::to_string(st.st_ino) + " ";
  std::ifstream locks("/proc/locks");
  for (std::string line; std::getline(locks, line);) {
    if (line.find("LEASE") != std::string::npos && line.find("BREAKING") != std::string::npos &&
        line.find(inode) != std::string::npos)
      return true;
  }
  return false;
}

// The writers racing the rename; joined at the program's end.
std::thread g_late_writer;
std::thread g_half_writer;

int faulty_rename(int from_dir, const char* from, int to_dir, const char* to) {
  Fault* f = fault_for("rename", base_name(from));
  if (f != nullptr && (f->error == kLate || f->error == kRace)) {
    // The writer has resolved the log's name to the old file before the
    // rename; its open of that file may have to wait for a lease the run
    // holds, as another program's would, so it opens from a thread of its
    // own and writes once the rename is done.
    const int resolved = ::openat(to_dir, to, O_PATH | O_CLOEXEC);
    static std::atomic<bool> renamed{false};
    static std::atomic<bool> opened{false};
    g_late_writer = std::thread([resolved] {
      const std::string path = "/proc/self/fd/" + std::to_string(resolved);
      const int writer = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
      opened = true;
      while (!renamed) ::usleep(100);
      if (writer >= 0) {
        write_all(writer, "+ 22 Dec 11:59:59 WRIT late line into the old file\r\n");
        ::close(writer);
      }
      ::close(resolved);
    });
    // The rename comes once the writer's open has been made: done, or
    // waiting for the run's lease on the file to be let go.
    while (!opened && !lease_breaking(resolved)) ::usleep(100);
    const int result = g_host.rename(from_dir, from, to_dir, to);
    const int err = errno;
    renamed = true;
    if (f->error == kRace) {
      // The log's name, through the directory the run renamed in.
      const std::string path = "/proc/self/fd/" + std::to_string(to_dir) + "/" + to;
      g_half_writer = std::thread([path] {
        const int writer = ::open(path.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
        write_all(writer, "+ 22 Dec 11:59:59 WRIT a line in");
        ::usleep(20000);
        write_all(writer, " two halves\r\n");
        ::close(writer);
      });
    }
    errno = err;
    return result;
  }
  if (f != nullptr && !interrupt(*f)) {
    errno = f->error;
    return -1;
  }
  return g_host.rename(from_dir, from, to_dir, to);
}

// Runs a RUN fault's command once.
void run_once(Fault& f) {
  if (f.command.empty()) return;
  const std::string command = std::exchange(f.command, std::string());
  std::fflush(nullptr);
  [[maybe_unused]] const int status = std::system(command.c_str());
}

bool any_fault_of(const char* call) {
  for (const Fault& f : g_faults) {
    if (f.call == call) return true;
  }
  return false;
}

int faulty_close(int fd) {
  // Closes run in destructors, where the program allocates nothing:
  // neither may this, unless a close fault is asked for.
  if (!any_fault_of("close")) return g_host.close(fd);
  const std::string name = name_of_fd(fd);
  const int result = g_host.close(fd);
  const int err = errno;
  if (Fault* f = fault_for("close", name); f != nullptr && f->error == kRun) run_once(*f);
  errno = err;
  return result;
}

int faulty_remove(int dir, const char* name, int flags) {
  // Removals run in destructors, where the program allocates nothing:
  // neither may this, unless a remove fault is asked for.
  if (!any_fault_of("remove")) return g_host.remove(dir, name, flags);
  const int result = g_host.remove(dir, name, flags);
  const int err = errno;
  if (Fault* f = fault_for("remove", base_name(name)); f != nullptr && f->error == kRun && result == 0) run_once(*f);
  errno = err;
  return result;
}

int faulty_spawn(pid_t* pid, const char* path, const posix_spawn_file_actions_t* actions,
                 const posix_spawnattr_t* attributes, char* const argv[], char* const envp[]) {
  if (Fault* f = fault_for("spawn", base_name(path)); f != nullptr && f->error == kRun) run_once(*f);
  return g_host.spawn(pid, path, actions, attributes, argv, envp);
}

int faulty_set_lease(int fd, int type) {
  // The lease is let go of in destructors, where the program allocates
  // nothing: neither may this, unless a lease fault is asked for.
  bool any = false;
  for (const Fault& f : g_faults) any = any || f.call == "lease";
  if (!any) return g_host.set_lease(fd, type);
  Fault* f = fault_for("lease", name_of_fd(fd));
  if (f != nullptr && f->error == EACCES) {
    errno = EACCES;
    return -1;
  }
  return g_host.set_lease(fd, type);
}

void install_faults(const char* wanted) {
  long long failing_allocation = 0;
  std::istringstream lines(wanted);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    Fault f;
    std::string error;
    if (!(words >> f.call >> error >> f.name)) continue;
    f.error = errno_named(error);
    if (f.error == kRun) {
      std::getline(words, f.command);
      g_faults.push_back(f);
      continue;
    }
    words >> f.bytes;
    if (f.call == "new") {
      failing_allocation = f.bytes;
      continue;
    }
    g_faults.push_back(f);
  }
  g_host = platform::host_calls();
  platform::system_calls.read = faulty_read;
  platform::system_calls.write = faulty_write;
  platform::system_calls.fsync = faulty_fsync;
  platform::system_calls.rename = faulty_rename;
  platform::system_calls.set_lease = faulty_set_lease;
  platform::system_calls.close = faulty_close;
  platform::system_calls.remove = faulty_remove;
  platform::system_calls.spawn = faulty_spawn;
  // Counted from here: the parsing above allocated too.
  g_allocations_to_failure = failing_allocation;
}

}  // namespace

}  // namespace logweed

// Every allocation of the program goes through these, all of them in place
// of the library's (a sanitizer's among them), so that each delete meets
// the new it belongs to. Only the forms that throw are counted: a program
// that asks for memory without an exception is ready to do without it.
// Held bytes are counted as malloc_usable_size gives them, at new and at
// delete alike.
namespace {
void* allocate_quietly(std::size_t n) noexcept {
  void* p = std::malloc(n == 0 ? 1 : n);
  logweed::count_new(p);
  return p;
}
void* allocate(std::size_t n) {
  if (logweed::g_allocations_to_failure.load(std::memory_order_relaxed) > 0 && --logweed::g_allocations_to_failure == 0)
    throw std::bad_alloc();
  if (void* p = allocate_quietly(n)) return p;
  throw std::bad_alloc();
}
void release(void* p) noexcept {
  logweed::count_delete(p);
  std::free(p);
}
}  // namespace

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return allocate_quietly(n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return allocate_quietly(n); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }

int main(int argc, char** argv) {
  using namespace logweed;
  if (const char* wanted = std::getenv("LOGWEED_TEST_FAULTS")) install_faults(wanted);
  const char* peak_file = std::getenv("LOGWEED_TEST_PEAK");
  g_counting = peak_file != nullptr;
  const int exit_code = run(argc, argv);
  if (peak_file != nullptr) {
    const std::string figure = std::to_string(g_most_held.load()) + "\n";
    const int fd = ::open(peak_file, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0 || ::write(fd, figure.data(), figure.size()) != static_cast<ssize_t>(figure.size())) std::abort();
    ::close(fd);
  }
  // The writers are joined before the program's static objects go.
  if (g_half_writer.joinable()) g_half_writer.join();
  if (g_late_writer.joinable()) g_late_writer.join();
  return exit_code;
}
