// The local clock, with hundredths of a second.
#pragma once

#include <cstdint>

namespace logweed::platform {

struct ClockStamp {
  int year = 0;   // four digits
  int month = 0;  // 1 to 12
  int day = 0;
  int weekday = 0;  // 0 = Sunday
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
};

ClockStamp read_clock();

// Milliseconds on the monotonic clock, for pacing the display.
std::int64_t monotonic_ms();

// A moment on the monotonic clock that a wait may last until.
class Deadline {
 public:
  // most_ms from now.
  explicit Deadline(int most_ms);
  // The milliseconds left, 0 once it has passed.
  [[nodiscard]] int left_ms() const;
  [[nodiscard]] bool passed() const { return left_ms() == 0; }
  // The earlier of the two.
  [[nodiscard]] Deadline or_sooner(const Deadline& other) const;

 private:
  std::int64_t at_ms_ = 0;
};

// Sleeps for the full time; a signal does not cut the sleep short.
void sleep_ms(int milliseconds);
void sleep_us(int microseconds);

}  // namespace logweed::platform
