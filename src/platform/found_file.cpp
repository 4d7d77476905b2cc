/*
 * Judges a found file twice by the same rules: by its name before the open, so that a wrong kind
 * of file is not opened, and again through the descriptor, whose verdict decides. found_file_fault
 * gives the verdict as text, empty for a good file, and refused turns that text into an error.
 * make_or_open_found tries an exclusive create first and comes here only when the name is taken.
 */
#include "platform/found_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "platform/file_trust.h"

namespace logweed::platform {

namespace {

// What a name is instead of a regular file.
std::string not_a_file(unsigned mode) {
  if (S_ISLNK(mode)) return "is a symbolic link, not followed";
  if (S_ISFIFO(mode)) return "is a FIFO, not a file";
  if (S_ISSOCK(mode)) return "is a socket, not a file";
  if (S_ISCHR(mode)) return "is a character device, not a file";
  if (S_ISBLK(mode)) return "is a block device, not a file";
  if (S_ISDIR(mode)) return "is a directory, not a file";
  return "is not a regular file";
}

std::string owned_by(unsigned uid) { return "owned by " + user_name(uid); }

// The fault, followed by whose the file is when the fault is not that.
std::string told_with_owner(const std::string& fault, const FileStat& facts) {
  // A fault made by owned_by names the owner already, so it is not told twice.
  if (fault.rfind("owned by ", 0) == 0) return fault;
  return fault + "; " + owned_by(facts.uid);
}

Result<FoundFile> refused(const std::string& name, const std::string& fault, const FileStat& facts) {
  return refusal_of("open", name, told_with_owner(fault, facts));
}

}  // namespace

// The first fault found is the one told, from the kind of file through owner and taken files to
// the link count.
std::string found_file_fault(const FileStat& facts, const FoundFileRules& rules) {
  if (!facts.regular()) return not_a_file(facts.mode);
  const bool owner_accepted =
      facts.uid == 0 || std::find(rules.owners.begin(), rules.owners.end(), facts.uid) != rules.owners.end();
  if (!owner_accepted) return owned_by(facts.uid);
  for (const TakenFile& other : rules.taken) {
    // Tested before the link count, so a second name of a taken file is told as that and not as a
    // number of links.
    if (facts.same_file(other.facts)) return "is " + other.what + " under another name";
  }
  if (rules.one_link && facts.links > 1)
    return "has " + std::to_string(facts.links) + " links; a run as root uses a file of one link only";
  return {};
}

Result<FoundFile> open_found_file(const Directory& dir, const std::string& name, Access access,
                                  const FoundFileRules& rules) {
  const Result<FileStat> looked = dir.look_at(name);
  if (!looked) return looked.error();
  // A directory is never the run's file, and no one's to plant.
  if (looked->directory()) return error_of(EISDIR, "open", name);
  if (const std::string fault = found_file_fault(*looked, rules); !fault.empty()) return refused(name, fault, *looked);
  Result<Fd> opened = dir.open_file(name, access, true);
  if (!opened) {
    // Another file put under the name since the look: told as what it is now.
    const int error = opened.error().code;
    // An open that neither follows nor waits gives ELOOP for a symbolic link and ENXIO for a
    // socket. If the new look finds no fault, the open's own error stands.
    if (error == ELOOP || error == ENXIO || error == EWOULDBLOCK) {
      if (const Result<FileStat> now = dir.look_at(name); now && !found_file_fault(*now, rules).empty())
        return refused(name, found_file_fault(*now, rules), *now);
    }
    return std::move(opened).error();
  }
  // The earlier look may have been at another file; these facts belong to the descriptor that is
  // handed out.
  Result<FileStat> facts = stat_of(*opened);
  if (!facts) return SystemError{facts.error().code, facts.error().op, name, {}};
  if (const std::string fault = found_file_fault(*facts, rules); !fault.empty()) return refused(name, fault, *facts);
  // Left until the file is known to be a regular one.
  Directory::make_blocking(*opened);
  if (rules.narrow_to) {
    const unsigned bits = facts->permissions();
    if ((bits & 0777 & ~*rules.narrow_to) != 0) {
      // Bits are only taken away: 0664 with narrow_to 0600 has 0064 too many and becomes 0600,
      // while 0400 is left alone. The 07000 keeps set-id and sticky bits.
      const unsigned narrowed = bits & (07000 | *rules.narrow_to);
      if (::fchmod(opened->get(), static_cast<mode_t>(narrowed)) != 0) return last_error("chmod", name);
      // The facts were read before the chmod, so the new bits are put in by hand; the file type
      // above them stays.
      facts->mode = (facts->mode & ~07777u) | narrowed;
    }
  }
  return FoundFile{std::move(*opened), *facts};
}

void give_owner_and_mode(const Fd& file, const NewFileLike& like) {
  if (::fchown(file.get(), like.uid, like.gid) != 0) {
    // A user who may not give a file away may still set its group, so that is tried alone; -1
    // leaves the owner unchanged.
    [[maybe_unused]] const int ignored = ::fchown(file.get(), static_cast<uid_t>(-1), like.gid);
  }
  ::fchmod(file.get(), static_cast<mode_t>(like.mode));
}

Result<MadeOrFound> make_or_open_found(const Directory& dir, const std::string& name, Access access,
                                       const NewFileLike& like, const FoundFileRules& rules) {
  // Retry while the name comes and goes between the create and the open;
  // give up if it keeps changing.
  SystemError last = error_of(ENOENT, "open", name);
  for (int tries = 0; tries < 100; ++tries) {
    Result<Fd> made = dir.create_file(name, access, like.mode);
    if (made) {
      // Comes before stat_of, so the facts returned show the final owner and mode.
      give_owner_and_mode(*made, like);
      Result<FileStat> facts = stat_of(*made);
      if (!facts) return SystemError{facts.error().code, facts.error().op, name, {}};
      return MadeOrFound{FoundFile{std::move(*made), *facts}, true};
    }
    if (made.error().code != EEXIST) return std::move(made).error();
    Result<FoundFile> found = open_found_file(dir, name, access, rules);
    if (found) return MadeOrFound{std::move(*found), false};
    // The name was taken at the create and gone at the open: the one case that goes round again.
    if (!found.error().missing()) return std::move(found).error();
    last = std::move(found).error();
  }
  return last;
}

}  // namespace logweed::platform
