// RunDisplay on the status screen: each event updates its fields, the found
// save date flashes while the copy proceeds, and the live counter of the
// new log's size is throttled to the display's frame rate.
#pragma once

#include <cstdint>

#include "screen/run_display.h"
#include "screen/status_screen.h"

namespace logweed {

struct Toolkit;

class StatusDisplay final : public RunDisplay {
 public:
  // live_counter: update the Trimmed size while the kept part is written.
  StatusDisplay(Toolkit& tk, bool live_counter);

  void begin(const Settings& settings, MaskingMode masking, std::int64_t log_size) override;
  void searching() override;
  void search_date(std::string_view text) override;
  void recalculated(int count, std::string_view save_date) override;
  void found(std::string_view where, std::string_view save_date) override;
  void writing(std::uint64_t bytes) override;
  void trimmed(std::int64_t size, bool trailing_blanks, std::int64_t gain) override;
  void closed() override;

 private:
  void show_writing(std::uint64_t bytes);

  Toolkit& tk_;
  const bool live_counter_;
  FieldFlash flash_;
  bool writing_shown_ = false;
  std::int64_t counter_shown_ms_ = 0;
};

}  // namespace logweed
