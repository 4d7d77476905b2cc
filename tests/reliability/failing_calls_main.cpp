// The program built with some of its system calls made to fail, as a full
// disk, a failing disk or a rename across file systems would, and with
// calls interrupted by a signal: tests put what is to fail into
// LOGWEED_TEST_FAULTS, one fault a line:
//
//   write ENOSPC NAME BYTES   writes to NAME take BYTES in all, then fail
//   fsync EIO NAME            an fsync of NAME fails
//   rename EXDEV NAME         a rename of NAME fails
//   read EINTR NAME           each read of NAME is interrupted once first
//   write EINTR NAME          the same for writes
//   new ENOMEM * N            the N-th allocation through operator new (from
//                             1, counted from the start of the program's
//                             main) throws std::bad_alloc, as it does when
//                             memory runs out
//
// NAME is a file name without its directory. Only this test build reads
// the variable; the program itself has no such switch.
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <new>
#include <sstream>
#include <string>
#include <vector>

#include "platform/system_calls.h"

int logweed_main(int argc, char** argv);

namespace {

struct Fault {
  std::string call;
  int error = 0;
  std::string name;
  long long bytes = -1;  // what a full disk still takes
  bool interrupted = false;  // the last call was failed with EINTR
};

std::vector<Fault> g_faults;
platform::SystemCalls g_host;

// The allocation that is to fail, counted down; 0 once it has, or when none is to.
std::atomic<long long> g_allocations_to_failure{0};

int errno_named(const std::string& name) {
  if (name == "ENOSPC") return ENOSPC;
  if (name == "EIO") return EIO;
  if (name == "EXDEV") return EXDEV;
  if (name == "EINTR") return EINTR;
  if (name == "ENOMEM") return ENOMEM;
  std::abort();
}

std::string base_name(const std::string& path) { return path.substr(path.rfind('/') + 1); }

std::string name_of_fd(int fd) {
  char buf[PATH_MAX];
  const std::string link = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = ::readlink(link.c_str(), buf, sizeof buf - 1);
  return n > 0 ? base_name(std::string(buf, static_cast<std::size_t>(n))) : std::string();
}

Fault* fault_for(const char* call, const std::string& name) {
  for (Fault& f : g_faults) {
    if (f.call == call && f.name == name) return &f;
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

int faulty_fsync(int fd) {
  Fault* f = fault_for("fsync", name_of_fd(fd));
  if (f != nullptr && !interrupt(*f)) {
    errno = f->error;
    return -1;
  }
  return g_host.fsync(fd);
}

int faulty_rename(const char* from, const char* to) {
  Fault* f = fault_for("rename", base_name(from));
  if (f != nullptr && !interrupt(*f)) {
    errno = f->error;
    return -1;
  }
  return g_host.rename(from, to);
}

void install_faults(const char* spec) {
  long long failing_allocation = 0;
  std::istringstream lines(spec);
  for (std::string line; std::getline(lines, line);) {
    std::istringstream words(line);
    Fault f;
    std::string error;
    if (!(words >> f.call >> error >> f.name)) continue;
    f.error = errno_named(error);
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
  // Counted from here: the parsing above allocated too.
  g_allocations_to_failure = failing_allocation;
}

}  // namespace

// Every allocation of the program goes through these, all of them in place
// of the library's (a sanitizer's among them), so that each delete meets
// the new it belongs to. Only the forms that throw are counted: a program
// that asks for memory without an exception is ready to do without it.
namespace {
void* allocate(std::size_t n) {
  if (g_allocations_to_failure.load(std::memory_order_relaxed) > 0 && --g_allocations_to_failure == 0)
    throw std::bad_alloc();
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return std::malloc(n == 0 ? 1 : n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return std::malloc(n == 0 ? 1 : n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

int main(int argc, char** argv) {
  if (const char* spec = std::getenv("LOGWEED_TEST_FAULTS")) install_faults(spec);
  return logweed_main(argc, argv);
}
