#include "platform/lease.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>

#include "platform/system_calls.h"

namespace platform {

namespace {

// The system tells a lease holder of a break with SIGIO, which would end
// the program; the break is read from the lease itself instead. A handler
// (not SIG_IGN) so that a child started later gets SIGIO's default again.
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

LeaseOutcome Lease::take(int fd, LeaseKind kind) {
  release();
  quiet_lease_breaks();
  const int type = kind == LeaseKind::Read ? F_RDLCK : F_WRLCK;
  if (system_calls.set_lease(fd, type) == 0) {
    fd_ = fd;
    type_ = type;
    return LeaseOutcome::Granted;
  }
  return errno == EAGAIN ? LeaseOutcome::Busy : LeaseOutcome::Refused;
}

bool Lease::unbroken() const {
  // A pending break shows as the type the lease is to be cut down to.
  return fd_ >= 0 && ::fcntl(fd_, F_GETLEASE) == type_;
}

void Lease::release() {
  if (fd_ < 0) return;
  system_calls.set_lease(fd_, F_UNLCK);
  fd_ = -1;
}

}  // namespace platform
