#include "trim/work_file.h"

#include "core/errors.h"
#include "platform/fs.h"
#include "platform/signals.h"
#include "trim/stop_on.h"

namespace logweed {

void WorkFile::create(TempNames& names) {
  // Create and register under blocked stop signals: a stop in between would
  // leave the file behind.
  platform::Result<platform::TempFile> made = [&names, this] {
    const platform::HeldStopSignals held;
    platform::Result<platform::TempFile> file = platform::make_temp_file(names.here, names.counter);
    if (file) platform::track_work_file(slot_, file->name, &names.here.fd());
    return file;
  }();
  if (!made) stop_on(made.error(), ErrorNumber::TempOpen, platform::temp_file_name(names.counter));
  // Taken over without allocating, so that nothing can throw before the
  // file is ours to remove.
  out_.adopt(std::move(made->fd));
  name_ = std::move(made->name);
  directory_ = &names.here;
}

void WorkFile::renamed() {
  // Without this reset the destructor's remove() would go on to unlink the old name.
  platform::track_work_file(slot_, "");
  name_.clear();
}

void WorkFile::remove() {
  out_.abandon();
  if (name_.empty()) return;
  directory_->remove(name_).ignore();  // gone already, or it stays behind as TMPn.$$$: nothing else to do
  platform::track_work_file(slot_, "");
  name_.clear();
}

}  // namespace logweed
