// A calendar date with a four-digit year.
#pragma once

#include <cstdint>

namespace logweed {

struct CalDate {
  std::int16_t day = 0;
  std::int16_t month = 0;  // 1 to 12
  std::int16_t year = 0;   // four digits, e.g. 1994

  friend bool operator==(const CalDate&, const CalDate&) = default;
};

}  // namespace logweed
