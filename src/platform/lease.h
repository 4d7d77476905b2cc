// File leases (Linux F_SETLEASE): the system tells the holder when another
// program opens the file, and makes that open wait until the holder lets go
// (at most the system's lease-break time). A read lease is granted only
// while no program has the file open for writing; a write lease only while
// nothing but the holder's own descriptor has it open at all. Leases are
// offered to the file's owner and to root, on local file systems; where
// they are not, the caller falls back on watching the file.
#pragma once

namespace platform {

enum class LeaseKind { Read, Write };

enum class LeaseOutcome {
  Granted,
  Busy,     // another program has the file open in a way that forbids it
  Refused,  // no right to it, or the file system offers no leases
};

// A lease on the file open at a descriptor (read-only for a read lease,
// for writing for a write lease), released at the end of its scope.
class Lease {
 public:
  Lease() = default;
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;
  ~Lease() { release(); }

  LeaseOutcome take(int fd, LeaseKind kind);
  // True while the lease is held and no program has asked to open the file
  // since it was granted.
  bool unbroken() const;
  bool held() const { return fd_ >= 0; }
  void release();

 private:
  int fd_ = -1;
  int type_ = 0;
};

}  // namespace platform
