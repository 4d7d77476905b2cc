// What a trim run shows while it works, told as the run's events in the
// order they happen. The status screen implements it (status_display.h);
// a run without a terminal, or a test, can take it down otherwise.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/settings.h"

class RunDisplay {
 public:
  virtual ~RunDisplay() = default;

  // The run has opened its files: the display painted for what was asked,
  // with masking as it turned out and the log's size.
  virtual void begin(const Settings& settings, MaskingMode masking, std::int64_t log_size) = 0;
  // The search for the save date begins.
  virtual void searching() = 0;
  // The date of a dated line the search reads, as the Search field shows it.
  virtual void search_date(std::string_view text) = 0;
  // The save date was moved count days later to the one shown.
  virtual void recalculated(int count, std::string_view save_date) = 0;
  // The cut: where it is, and the save date it was found under.
  virtual void found(std::string_view where, std::string_view save_date) = 0;
  // Called often while the kept part is written, with its size so far.
  virtual void writing(std::uint64_t bytes) = 0;
  // The kept part is written: the new log's size and what the trim gained.
  // trailing_blanks: the log family shows the size with four blanks behind.
  virtual void trimmed(std::int64_t size, bool trailing_blanks, std::int64_t gain) = 0;
  // The log has been replaced and every work file closed.
  virtual void closed() = 0;
};
