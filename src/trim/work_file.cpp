#include "trim/work_file.h"

#include <cerrno>

#include "core/error_detail.h"
#include "core/errors.h"
#include "platform/fs.h"
#include "platform/signals.h"

namespace logweed {

void WorkFile::create(TempNames& names) {
  // Create and register under blocked stop signals: a stop in between would
  // leave the file behind.
  std::optional<platform::TempFile> made;
  {
    const platform::HeldStopSignals held;
    made = platform::make_temp_file(names.counter);
    if (made) platform::track_work_file(slot_, made->name);
  }
  if (!made) stop_with_error(kErrTempOpen, file_detail(platform::temp_file_name(names.counter), errno));
  name_ = made->name;
  out_.adopt(made->fd);
}

void WorkFile::renamed() {
  platform::track_work_file(slot_, "");
  name_.clear();
}

void WorkFile::remove() {
  out_.abandon();
  if (name_.empty()) return;
  platform::remove_file(name_);
  platform::track_work_file(slot_, "");
  name_.clear();
}

}  // namespace logweed
