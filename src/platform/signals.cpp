/*
 * Keeps the cleanup to be done at a stop as plain data in g_stop, which ordinary code fills in and
 * on_stop_signal acts on. The registering functions hold the stop signals while they change an
 * entry, so the handler finds it either old or new. The undo of a file and the return of moved
 * files can also be run without a signal, through undo_now() and undo_private_directory_now(),
 * which use the same helpers as the handler. Descriptors are stored as bare numbers, so their
 * owners must outlive the registration.
 */
#include "platform/signals.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "platform/held_signals.h"
#include "platform/terminal.h"

namespace logweed::platform {

namespace {

constexpr std::size_t kPathRoom = 4096;

// The undo registered by set_undo_at_stop(), in fixed storage.
struct UndoSlot {
  bool set;
  bool created;
  int fd;
  int directory;
  off_t length;
  char path[kPathRoom];
};

// File names are short; a name that does not fit is not registered.
constexpr std::size_t kNameRoom = 256;

struct PrivateSlot {
  bool set;
  int home;
  int directory;
  char name[kNameRoom];
  char moved[kMovedFiles][kNameRoom];
};

// All zero at the start, which means nothing is registered: an empty path is a free slot, and
// outputs are looked at only while child is positive, so their initial 0 never closes standard
// input.
struct StopState {
  char paths[kTrackedFiles][kPathRoom];
  int path_directories[kTrackedFiles];
  PrivateSlot private_directory;
  char restore[256];
  std::size_t restore_len;
  UndoSlot undo;
  volatile sig_atomic_t child;
  volatile sig_atomic_t outputs[2];
  volatile sig_atomic_t whole_group;
};
StopState g_stop{};

// Async-signal-safe: system calls only.
void undo_file() {
  UndoSlot& u = g_stop.undo;
  if (!u.set) return;
  if (u.created) {
    ::unlinkat(u.directory, u.path, 0);
  } else {
    // Only ever shorten: a file already shorter is not extended.
    struct stat st {};
    // With length 100, a file now 150 bytes long is cut to 100, while one of 80 bytes stays at 80.
    if (::fstat(u.fd, &st) == 0 && st.st_size > u.length) {
      [[maybe_unused]] int ignored = ::ftruncate(u.fd, u.length);
    }
  }
  // Disarmed after running, so a stop that arrives after undo_now() does not run the same undo
  // again.
  u.set = false;
}

// The entries of a directory as the kernel lists them (getdents64).
struct KernelEntry {
  std::uint64_t ino;
  std::int64_t off;
  unsigned short reclen;
  unsigned char type;
  // The name runs on past this one declared byte to its terminator; reclen, not sizeof, gives the
  // distance to the next record.
  char name[1];
};

bool is_dot_entry(const char* name) {
  return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// Removes the directory name in parent and all in it, never following a
// link. Async-signal-safe: system calls and the stack only.
void remove_tree_now(int parent, const char* name, int depth) {
  constexpr int kDeepest = 16;
  if (depth > kDeepest) return;
  const int dir = ::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (dir < 0) return;
  alignas(8) char entries[2048];
  // Removing while listing: list again from the start until nothing goes.
  for (bool removed = true; removed;) {
    removed = false;
    ::lseek(dir, 0, SEEK_SET);
    for (;;) {
      // One call fills the buffer with several records: if it returns 56 for records of 24 and 32
      // bytes, they are read at offsets 0 and 24, and at 56 the inner loop ends.
      const long n = ::syscall(SYS_getdents64, dir, entries, sizeof entries);
      if (n <= 0) break;
      for (long at = 0; at < n;) {
        const auto* e = reinterpret_cast<const KernelEntry*>(entries + at);
        at += e->reclen;
        if (is_dot_entry(e->name)) continue;
        // Without AT_REMOVEDIR this removes files and links themselves but fails on a directory,
        // with EISDIR on Linux and EPERM by POSIX; those two errors are what lead to the
        // recursion.
        if (::unlinkat(dir, e->name, 0) == 0) {
          removed = true;
        } else if (errno == EISDIR || errno == EPERM) {
          remove_tree_now(dir, e->name, depth + 1);
          removed = true;
        }
      }
    }
  }
  ::close(dir);
  ::unlinkat(parent, name, AT_REMOVEDIR);
}

#ifndef RENAME_NOREPLACE
constexpr unsigned RENAME_NOREPLACE = 1;
#endif

void put_back_private_directory() {
  PrivateSlot& p = g_stop.private_directory;
  if (!p.set) return;
  // The files go home before the tree is removed, because the removal deletes what it still finds
  // inside. A noted name that is not in the directory only makes its rename fail, and the loop
  // goes on.
  for (auto& moved : p.moved) {
    if (moved[0] == '\0') continue;
    ::syscall(SYS_renameat2, p.directory, moved, p.home, moved, RENAME_NOREPLACE);
    moved[0] = '\0';
  }
  remove_tree_now(p.home, p.name, 0);
  p.set = false;
}

// Never returns to the interrupted code: it ends in _exit, which skips atexit handlers and stdio
// flushing, as neither may run in a signal handler. SIGINT, number 2, gives exit status 130.
void on_stop_signal(int sig) {
  if (g_stop.child > 0) {
    // A negative pid addresses a process group: for child 500, kill(-500) reaches each member of
    // group 500, while kill(500) reaches the child alone.
    const pid_t child = g_stop.child;
    for (const sig_atomic_t output : g_stop.outputs) {
      if (output >= 0) ::close(output);
    }
    ::kill(g_stop.whole_group != 0 ? -child : child, sig);
    if (g_stop.whole_group != 0) {
      // Ended but not yet reaped, its pid still names its group.
      siginfo_t info{};
      while (::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
      }
      ::kill(-child, SIGKILL);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
  }
  // Comes after the wait, so a tracked child has ended and can no longer write to a file that is
  // being shortened or moved back.
  put_back_private_directory();
  undo_file();
  for (int slot = 0; slot < kTrackedFiles; ++slot) {
    if (g_stop.paths[slot][0] != '\0') ::unlinkat(g_stop.path_directories[slot], g_stop.paths[slot], 0);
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
  // Blocks all three signals while the handler runs, so a second Ctrl-C or a SIGTERM cannot
  // interrupt the cleanup on this thread and start it again halfway.
  sa.sa_mask = stop_signal_set();
  sa.sa_flags = 0;
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &sa, nullptr);
  // An ignored SIGCHLD (inherited from our parent) makes the kernel reap
  // children automatically, and waitpid would lose their exit status.
  struct sigaction dfl {};
  dfl.sa_handler = SIG_DFL;
  ::sigaction(SIGCHLD, &dfl, nullptr);
}

sigset_t write_signal_set() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGPIPE);
  sigaddset(&set, SIGXFSZ);
  return set;
}

void ignore_write_signals() {
  struct sigaction ignore {};
  // An ignored signal stays ignored across exec, unlike one with a handler, which is why children
  // need these two reset explicitly.
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  for (int sig : {SIGPIPE, SIGXFSZ}) ::sigaction(sig, &ignore, nullptr);
}

void track_work_file(int slot, std::string_view path, const Fd* directory) {
  // A slot outside 0 to 3 is ignored without a report.
  if (slot < 0 || slot >= kTrackedFiles) return;
  const HeldStopSignals held;
  g_stop.path_directories[slot] = directory != nullptr ? directory->get() : AT_FDCWD;
  char* dst = g_stop.paths[slot];
  // A truncated path would name another file, so a too-long one is dropped.
  dst[path.size() < kPathRoom ? copy_cut(dst, kPathRoom - 1, path) : 0] = '\0';
}

void set_terminal_restore(std::string_view bytes) {
  const HeldStopSignals held;
  g_stop.restore_len = copy_cut(g_stop.restore, sizeof g_stop.restore, bytes);
}

void set_undo_at_stop(const UndoAtStop& undo) {
  const HeldStopSignals held;
  UndoSlot& u = g_stop.undo;
  u.path[copy_cut(u.path, kPathRoom - 1, undo.path)] = '\0';
  u.fd = undo.file.get();
  u.directory = undo.directory != nullptr ? undo.directory->get() : AT_FDCWD;
  u.created = undo.created;
  u.length = static_cast<off_t>(undo.length);
  // A truncated path would name another file: never unlink by it.
  u.set = !undo.created || undo.path.size() < kPathRoom;
}

void cancel_undo_at_stop() {
  const HeldStopSignals held;
  g_stop.undo.set = false;
}

void undo_now() {
  const HeldStopSignals held;
  undo_file();
}

void set_private_directory_at_stop(const Fd& home, std::string_view name, const Fd& directory) {
  const HeldStopSignals held;
  PrivateSlot& p = g_stop.private_directory;
  p.home = home.get();
  p.directory = directory.get();
  p.name[name.size() < kNameRoom ? copy_cut(p.name, kNameRoom - 1, name) : 0] = '\0';
  // A new registration starts with no moved names; those noted for an earlier directory are
  // forgotten.
  for (auto& moved : p.moved) moved[0] = '\0';
  // A name of 256 bytes or more was stored as empty above, which leaves the directory
  // unregistered.
  p.set = p.name[0] != '\0';
}

// Takes the first free slot, including one emptied by forget_moved_file(). With four names noted,
// a fifth returns false and is not remembered, so the caller must check the result.
bool note_moved_file(std::string_view name) {
  const HeldStopSignals held;
  if (name.size() >= kNameRoom) return false;
  for (auto& moved : g_stop.private_directory.moved) {
    if (moved[0] != '\0') continue;
    moved[copy_cut(moved, kNameRoom - 1, name)] = '\0';
    return true;
  }
  return false;
}

void forget_moved_file(std::string_view name) {
  const HeldStopSignals held;
  for (auto& moved : g_stop.private_directory.moved) {
    if (name == moved) moved[0] = '\0';
  }
}

void undo_private_directory_now() {
  const HeldStopSignals held;
  put_back_private_directory();
}

// The four fields change under one hold, so the handler never pairs a new pid with the outputs or
// group flag of the previous child.
void track_child(int pid, int output, int second_output, bool whole_group) {
  const HeldStopSignals held;
  g_stop.child = pid;
  g_stop.outputs[0] = output;
  g_stop.outputs[1] = second_output;
  g_stop.whole_group = whole_group ? 1 : 0;
}

}  // namespace logweed::platform
