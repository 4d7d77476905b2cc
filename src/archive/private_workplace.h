// A directory of the run's own for a name-based archiver (zip, 7z, arj, any
// other), where the current directory is one that others may write. Such an
// archiver opens names itself, and there another user could plant a name
// it opens (a dangling OLDLOG.zip, arj's ARJTEMP.$00) or swap one it is
// about to. So it works in TMPn.$$$, made in the current directory (so on
// the same file system) with mode 0700, holding the day's file and the
// archive; both are moved back once checked, and the directory goes with
// whatever else the archiver left there, at every end of the run (a stop
// signal included).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/directory.h"
#include "platform/fd.h"
#include "platform/found_file.h"

namespace logweed {

// True when anyone but the running user and root may change the entries of
// the directory: a name-based archiver is not to work there.
bool others_may_plant_in(const platform::Directory& dir);

class PrivateWorkplace {
 public:
  explicit PrivateWorkplace(const platform::Directory& here) : here_(here) {}
  PrivateWorkplace(const PrivateWorkplace&) = delete;
  PrivateWorkplace& operator=(const PrivateWorkplace&) = delete;
  // Moves back what is still in the directory, then removes it.
  ~PrivateWorkplace();

  // Makes the directory and moves into it the day's file and the archives
  // (checked under rules). A day's file that is no longer the file open as
  // day_file (swapped for a link, a FIFO) goes back where it was found,
  // unpacked, and the directory gets a copy the run makes from day_file in
  // its place, so no line is lost; swapped() then tells of it. Empty, or
  // what went wrong.
  std::string set_up(std::uint16_t& counter, const std::string& day_name, const platform::Fd& day_file,
                     const std::vector<std::string>& archives, const platform::FoundFileRules& rules);
  // What was found under the day file's name, when it was not the run's
  // file; empty otherwise.
  [[nodiscard]] const std::string& swapped() const { return swapped_; }
  // Where the archiver works.
  [[nodiscard]] const platform::Directory& directory() const { return directory_; }
  // After the archiver: the archives it left, checked under made (those
  // that fail stay and go with the directory), and the day's file, while it
  // is still the file open as day_file (or the copy made of it), move
  // back. Empty, or what went wrong.
  std::string bring_back(const std::string& day_name, const platform::Fd& day_file,
                         const platform::FoundFileRules& made);

 private:
  // Moves name from one directory to the other, under stop signals held,
  // noted for a stop to move it back.
  platform::Status move_in(const std::string& name);
  platform::Status move_back(const std::string& name);
  // A copy of day_file under day_name in the directory, with its mode,
  // owner and group. Empty, or what went wrong.
  std::string copy_day_file(const std::string& day_name, const platform::Fd& day_file);

  const platform::Directory& here_;
  platform::Directory directory_;
  std::string name_;
  std::string swapped_;
  std::optional<platform::FileStat> copy_;  // the copy made in the swapped file's place
};

}  // namespace logweed
