// The progress events a trim run reports, in the order they occur. The
// status screen implements it (status_display.h); tests and other front
// ends can record the events instead.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/settings.h"

namespace logweed {

class RunDisplay {
 public:
  virtual ~RunDisplay() = default;

  // The run has opened its files: paint the display for the request, the
  // masking mode in effect and the log's size.
  virtual void begin(const Settings& settings, MaskingMode masking, std::int64_t log_size) = 0;
  // The search for the save date begins.
  virtual void searching() = 0;
  // The date of a line the search has read, formatted for the Search field.
  virtual void search_date(std::string_view text) = 0;
  // The save date was moved count days later, to save_date.
  virtual void recalculated(int count, std::string_view save_date) = 0;
  // The cut was found: its position text, and the save date that found it.
  virtual void found(std::string_view where, std::string_view save_date) = 0;
  // Called often while the kept part is written, with the bytes so far.
  virtual void writing(std::uint64_t bytes) = 0;
  // The kept part is written: the new log's size and the bytes saved.
  // trailing_blanks: this log family prints the size followed by four blanks.
  virtual void trimmed(std::int64_t size, bool trailing_blanks, std::int64_t gain) = 0;
  // The log has been replaced and all work files are closed.
  virtual void closed() = 0;
};

}  // namespace logweed
