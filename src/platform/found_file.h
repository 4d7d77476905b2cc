// The one way the program opens a file it finds under a name it uses
// rather than one it has just made: without following a symbolic link and
// without blocking (a FIFO would hang the open), and checked through the
// descriptor that was opened, so nothing put under the name between a look
// and the open is used. A refusal says what is wrong and whose the file is
// ("is a FIFO, not a file; owned by evil", "owned by evil").
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/directory.h"
#include "platform/fd.h"
#include "platform/result.h"

namespace logweed::platform {

// Another file the run uses under a name of its own, which a found file
// must not be under a second name.
struct TakenFile {
  FileStat facts;
  std::string what;  // for the refusal: "the log being trimmed"
};

// What a found file must be beyond a regular file.
struct FoundFileRules {
  // Owners besides root whose files are used: the user the run works as
  // (and the log's owner, whose files the run makes).
  std::vector<unsigned> owners;
  // In a run as root, a file of more than one link could be another name of
  // any file root may write.
  bool one_link = false;
  std::vector<TakenFile> taken;
  // Permission bits no wider than these: a wider file is narrowed to them.
  std::optional<unsigned> narrow_to;
};

struct FoundFile {
  Fd fd;  // close-on-exec, blocking again
  FileStat facts;
};

// Opens name in dir with access when
// it is a regular file that meets the rules. A missing name fails with the
// system's error (missing() is true); a file that is there but must not be
// used is a refusal. The name is looked at before it is opened, so a device
// or FIFO is never opened at all.
[[nodiscard]] Result<FoundFile> open_found_file(const Directory& dir, const std::string& name, Access access,
                                                const FoundFileRules& rules);

// Why a file is not one to use under the rules; empty when it is.
std::string found_file_fault(const FileStat& facts, const FoundFileRules& rules);

// A file the run makes, or, when the name is taken, the file found there.
struct NewFileLike {
  unsigned mode = 0600;  // exactly these permission bits, whatever the umask
  unsigned uid = 0;      // and this owner and group, where the run may give them
  unsigned gid = 0;
};
struct MadeOrFound {
  FoundFile file;
  bool created = false;
};
// Creates name in dir exclusively (never through a link) with access, or
// opens what is found there as open_found_file does.
[[nodiscard]] Result<MadeOrFound> make_or_open_found(const Directory& dir, const std::string& name, Access access,
                                                     const NewFileLike& like, const FoundFileRules& rules);

// Gives the open file like's owner and group where permitted, then exactly
// like's mode (chown may clear set-id bits).
void give_owner_and_mode(const Fd& file, const NewFileLike& like);

}  // namespace logweed::platform
