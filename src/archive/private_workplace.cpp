#include "archive/private_workplace.h"

#include "archive/found_archives.h"
#include "platform/file_trust.h"
#include "platform/fs.h"
#include "platform/out_file.h"
#include "platform/path_trust.h"
#include "platform/signals.h"

namespace logweed {

bool others_may_plant_in(const platform::Directory& dir) {
  return platform::writers_besides(dir, platform::running_user()).kind != platform::OtherWriters::Kind::None;
}

PrivateWorkplace::~PrivateWorkplace() {
  if (!name_.empty()) platform::undo_private_directory_now();
}

platform::Status PrivateWorkplace::move_in(const std::string& name) {
  const platform::HeldStopSignals held;
  if (!platform::note_moved_file(name)) return platform::error_of(ENAMETOOLONG, "rename", name);
  platform::Status moved = here_.move_without_replacing(name, directory_, name);
  if (!moved) platform::forget_moved_file(name);
  return moved;
}

platform::Status PrivateWorkplace::move_back(const std::string& name) {
  const platform::HeldStopSignals held;
  // A name planted in the current directory meanwhile is not the run's to
  // keep: the run's file takes its place.
  platform::Status moved = directory_.rename(name, here_, name);
  if (moved) platform::forget_moved_file(name);
  return moved;
}

std::string PrivateWorkplace::set_up(std::uint16_t& counter, const std::string& day_name, const platform::Fd& day_file,
                                     const std::vector<std::string>& archives, const platform::FoundFileRules& rules) {
  {
    // Made and registered with stop signals held: a stop in between would
    // leave it behind.
    const platform::HeldStopSignals held;
    platform::Result<std::string> made = platform::make_temp_directory(here_, counter);
    if (!made) return "cannot make a directory of its own in " + here_.path() + ": " + made.error().reason();
    platform::Result<platform::Directory> opened = here_.open_directory(*made);
    if (!opened) {
      here_.remove_tree(*made).ignore();
      return "cannot open " + *made + " in " + here_.path() + ": " + opened.error().reason();
    }
    directory_ = std::move(*opened);
    name_ = std::move(*made);
    platform::set_private_directory_at_stop(here_.fd(), name_, directory_.fd());
  }
  if (const platform::Status moved = move_in(day_name); !moved)
    return "cannot move " + day_name + " into " + name_ + ": " + moved.error().reason();
  // Swapped since the run wrote it (a link to another file, a FIFO): it
  // goes back where it was found, unpacked, and the run's own lines are
  // packed from its descriptor.
  if (!directory_.names(day_name, day_file)) {
    move_back(day_name).ignore();
    swapped_ = day_name + " in " + here_.path() + " is no longer the file the run wrote";
    if (std::string fault = copy_day_file(day_name, day_file); !fault.empty()) return fault;
  }
  for (const std::string& name : archives) {
    // Checked again as it is moved: found by name, so anything may be there
    // by now.
    const platform::Result<platform::FoundFile> found =
        platform::open_found_file(here_, name, platform::Access::Read, rules);
    if (!found) {
      if (found.error().missing()) continue;
      return name + " in " + here_.path() + ": " + found.error().reason();
    }
    if (const platform::Status moved = move_in(name); !moved)
      return "cannot move " + name + " into " + name_ + ": " + moved.error().reason();
    if (!directory_.names(name, found->fd)) {
      move_back(name).ignore();
      return name + " in " + here_.path() + " changed as it was moved";
    }
  }
  return {};
}

std::string PrivateWorkplace::copy_day_file(const std::string& day_name, const platform::Fd& day_file) {
  const std::string fault = "cannot copy " + day_name + " into " + name_ + ": ";
  const platform::Result<platform::FileStat> facts = platform::stat_of(day_file);
  if (!facts) return fault + facts.error().reason();
  platform::Result<platform::Fd> made = directory_.create_file(day_name, platform::Access::ReadWrite, 0600);
  if (!made) return fault + made.error().reason();
  platform::give_owner_and_mode(*made, {facts->permissions() & 0777, facts->uid, facts->gid});
  const platform::Result<platform::FileStat> copy = platform::stat_of(*made);
  if (!copy) return fault + copy.error().reason();
  copy_ = *copy;
  platform::OutFile out;
  out.adopt(std::move(*made));
  platform::Status written = platform::write_contents_of(day_file, out);
  if (written) written = out.sync();
  if (written) written = out.close();
  return written ? std::string() : fault + written.error().reason();
}

std::string PrivateWorkplace::bring_back(const std::string& day_name, const platform::Fd& day_file,
                                         const platform::FoundFileRules& made) {
  std::string fault;
  const platform::Result<std::vector<std::string>> listed = directory_.names();
  if (!listed) fault = "cannot look at " + name_ + ": " + listed.error().reason();
  for (const std::string& name : listed ? *listed : std::vector<std::string>{}) {
    if (!is_archivers_archive_name(name)) continue;
    // One that fails stays, and goes with the directory.
    const platform::Result<platform::FoundFile> left =
        platform::open_found_file(directory_, name, platform::Access::Read, made);
    platform::Status moved = left ? move_back(name) : platform::Status(left.error());
    if (!moved && fault.empty())
      fault = left ? "cannot move " + name + " back from " + name_ + ": " + moved.error().reason()
                   : name + " " + left.error().reason();
  }
  // The day's file goes back whatever the archive: a failed archiver leaves
  // it on disk, and the day's next run adds to it. One the archiver removed
  // (zip -m) or replaced stays gone.
  const platform::Result<platform::FileStat> left = directory_.look_at(day_name);
  const bool copy_left = copy_ && left && left->same_file(*copy_);
  if (directory_.names(day_name, day_file) || copy_left) {
    if (const platform::Status moved = move_back(day_name); !moved && fault.empty())
      fault = "cannot move " + day_name + " back from " + name_ + ": " + moved.error().reason();
  }
  return fault;
}

}  // namespace logweed
