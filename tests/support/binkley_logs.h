// BinkleyTerm-family logs of many years, spelled out by a string of bytes
// (for the fuzz target; the tests give random ones): written in order, with
// silences of weeks to more than a year, lines a few days out of order,
// clocks that ran ahead of today or of the lines around, the last hour of a
// mailer in a time zone ahead, day-only and undated lines, and days that no
// month has.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/calendar.h"

namespace logweed::test_support {

// A line of the BK form ("+ 05 Jan 10:00:00 BINK ...") or the TI form
// ("  05 Jan 10:00:00 TICK ...") for a day number.
inline std::string binkley_line(std::int64_t day, bool tick, std::string_view text) {
  const YearMonthDay d = date_of_day_number(day);
  std::string line = tick ? "  " : "+ ";
  line += static_cast<char>('0' + d.day / 10);
  line += static_cast<char>('0' + d.day % 10);
  line += ' ';
  line += month_names[static_cast<std::size_t>(d.month - 1)];
  line += tick ? " 10:00:00 TICK " : " 10:00:00 BINK ";
  line += text;
  return line;
}

// The log the bytes spell, ending tomorrow (a mailer in a time zone
// ahead), today or a day or two before, its lines ending in line_end, each
// ordinary line written `repeat` times. Two bytes make a line, read from
// the last line up: mostly a line of the same day or a few days before the
// one below it, now and then one after a silence of weeks to a year and a
// half, one a few days out of order, one of a clock ahead of today or of
// the lines around, a line that gives a day but no month, an undated line,
// or a day no month has.
inline std::string binkley_years_log(std::string_view bytes, const CalDate& today, bool tick,
                                     std::string_view line_end = "\n", int repeat = 1) {
  const std::int64_t last = day_number(today.day, today.month, today.year);
  std::int64_t day = last + 1 - (bytes.empty() ? 1 : static_cast<unsigned char>(bytes[0]) % 4);
  std::vector<std::string> up;  // from the last line up
  for (std::size_t k = 1; k + 1 < bytes.size(); k += 2) {
    const unsigned a = static_cast<unsigned char>(bytes[k]);
    const unsigned b = static_cast<unsigned char>(bytes[k + 1]);
    switch (a % 16) {
      case 9: day -= 30 + static_cast<std::int64_t>(b) * 2; break;  // silent for weeks, months or years
      case 10: up.push_back(binkley_line(day + static_cast<int>(b % 9) - 4, tick, "out of order")); continue;
      case 11: up.push_back(b % 2 ? "" : "---------- session ends"); continue;
      case 12: up.push_back(std::string(tick ? "  " : "+ ") + std::to_string(1 + b % 31)); continue;  // a day alone
      case 13:  // ahead of today, or of the lines around by up to five weeks
        up.push_back(binkley_line(b % 2 ? last + 1 + b / 2 % 5 : day + 2 + b / 2 % 35, tick, "clock ahead"));
        continue;
      case 14: up.push_back(std::string("+ ") + (b % 2 ? "31 Feb" : "29 Feb") + " 10:00:00 BINK odd day"); continue;
      default: day -= b % 5 == 0 ? 1 + b % 3 : 0; break;  // the same day mostly, or one to three before
    }
    for (int n = 0; n < repeat; ++n)
      up.push_back(binkley_line(day, tick, a % 3 == 0 ? "Session with 2:240/1" : "line"));
  }
  std::string log;
  for (std::size_t k = up.size(); k-- > 0;) log.append(up[k]).append(line_end);
  return log;
}

}  // namespace logweed::test_support
