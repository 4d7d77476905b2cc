#include "platform/lease.h"

#include <fcntl.h>

#include <cerrno>
#include <csignal>
#include <optional>

#include "platform/file_watch.h"
#include "platform/system_calls.h"

namespace logweed::platform {

namespace {

// The kernel signals a lease break with SIGIO, whose default action kills
// the process; unbroken() polls F_GETLEASE instead. An empty handler rather
// than SIG_IGN, because exec resets handled signals to their defaults but
// keeps ignored ones ignored in children.
void on_lease_break(int) {}

void quiet_lease_breaks() {
  static bool done = false;
  if (done) return;
  struct sigaction sa {};
  sa.sa_handler = on_lease_break;
  sa.sa_flags = SA_RESTART;
  sigemptyset(&sa.sa_mask);
  ::sigaction(SIGIO, &sa, nullptr);
  done = true;
}

}  // namespace

LeaseOutcome Lease::take(const Fd& file, LeaseKind kind) {
  release();
  quiet_lease_breaks();
  const int type = kind == LeaseKind::Read ? F_RDLCK : F_WRLCK;
  if (system_calls.set_lease(file.get(), type) == 0) {
    fd_ = file.get();
    type_ = type;
    return LeaseOutcome::Granted;
  }
  return errno == EAGAIN ? LeaseOutcome::Busy : LeaseOutcome::Refused;
}

LeaseOutcome Lease::take_waiting(const Fd& file, LeaseKind kind, const Deadline& until) {
  std::optional<FileWatch> watch;
  for (;;) {
    const LeaseOutcome got = take(file, kind);
    if (got != LeaseOutcome::Busy || until.passed()) return got;
    // Tried once more as soon as the watch is set: a close before it
    // would wake nothing.
    if (!watch) {
      watch.emplace(file);
      continue;
    }
    watch->wait(until.left_ms());
  }
}

bool Lease::unbroken() const {
  // During a pending break F_GETLEASE reports the type the lease is being
  // downgraded to.
  return fd_ >= 0 && ::fcntl(fd_, F_GETLEASE) == type_;
}

void Lease::release() {
  if (fd_ < 0) return;
  system_calls.set_lease(fd_, F_UNLCK);
  fd_ = -1;
}

}  // namespace logweed::platform
