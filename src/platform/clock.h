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

// Sleeps for the full time; a signal does not cut the sleep short.
void sleep_ms(int milliseconds);
void sleep_us(int microseconds);

}  // namespace logweed::platform
