// Linux file leases (F_SETLEASE): when another process opens the file, the
// kernel notifies the holder and blocks that open until the holder releases
// the lease or the lease-break time (/proc/sys/fs/lease-break-time) runs
// out. A read lease is granted only while nobody has the file open for
// writing; a write lease only while no other descriptor has it open at all.
// Only the file's owner or root may take one, and only on local file
// systems; otherwise the caller falls back to polling the file.
#pragma once

#include "platform/clock.h"
#include "platform/fd.h"

namespace logweed::platform {

enum class LeaseKind { Read, Write };

enum class LeaseOutcome {
  Granted,
  Busy,     // EAGAIN: the file is open elsewhere in a conflicting mode
  Refused,  // not permitted, or the file system has no leases
};

// A lease on an open file (opened read-only for a read lease, for writing
// for a write lease), released by the destructor, which must come before
// the file's owner closes it.
class Lease {
 public:
  Lease() = default;
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;
  ~Lease() { release(); }

  LeaseOutcome take(const Fd& file, LeaseKind kind);
  // The same, tried again each time a writer closes the file or writes to
  // it, sleeping in between, until until: Busy when it is still not
  // granted then.
  LeaseOutcome take_waiting(const Fd& file, LeaseKind kind, const Deadline& until);
  // True while the lease is held and no lease break is pending, i.e. no
  // conflicting open has happened since it was granted.
  [[nodiscard]] bool unbroken() const;
  [[nodiscard]] bool held() const { return fd_ >= 0; }
  void release();

 private:
  int fd_ = -1;  // the file's descriptor, owned by the caller
  int type_ = 0;
};

}  // namespace logweed::platform
