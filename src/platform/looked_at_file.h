// A file looked at before anything of it is read: through a descriptor
// that refers to it without opening it for reading (O_PATH), so looking at
// a FIFO or a device neither blocks nor acts on it, and without following
// a symbolic link. A run as root learns this way whose file it is, and
// whether it may read it at all.
#pragma once

#include <cstdint>
#include <string>

#include "platform/fd.h"
#include "platform/file_identity.h"
#include "platform/file_trust.h"
#include "platform/result.h"

namespace logweed::platform {

struct LookedAtFile {
  FileIdentity identity;  // device and inode (and size)
  Ownership ownership;    // owner, group, type and permission bits
  std::uint64_t links = 0;

  [[nodiscard]] bool is_link() const;
  [[nodiscard]] bool is_regular() const;
};

// The file at path, a symbolic link not followed: a link is the link
// itself (its type S_IFLNK, its owner the link's).
[[nodiscard]] Result<LookedAtFile> look_at(const std::string& path);

// The file a path leads to, following symbolic links only while each one
// on the way is owned by root (or the running user); the file at the end
// is looked at without following. A link of another user's is a refusal
// naming it (untrusted_link_reason).
[[nodiscard]] Result<LookedAtFile> look_at_through_trusted_links(const std::string& path);

// What a path that is no regular file is instead ("is a FIFO, not a
// file", "is a symbolic link, not followed").
std::string not_a_regular_file(unsigned mode);

// Opens a file looked at before for reading, without following a link and
// without blocking, and checks through the new descriptor that it is that
// file with the same owner: a refusal when another has taken its name.
[[nodiscard]] Result<Fd> open_looked_at(const std::string& path, const LookedAtFile& looked);

// Reads the whole of an open file, at most most bytes; a longer one is a
// refusal ("is larger than N bytes").
[[nodiscard]] Result<std::string> read_whole(const Fd& file, const std::string& path, std::uint64_t most);

}  // namespace logweed::platform
