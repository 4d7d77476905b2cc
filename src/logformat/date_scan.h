// Reading the date at the start of a log line, one scanner per log family.
//
// Each scanner reads the fields in line order and stops at the first
// character that does not fit; fields it does not reach keep the values of
// the last dated line, so consecutive lines share one state. The result is
// the number of fields converted: a line is dated when it is at least 1,
// and fully dated when it equals the family's field count.
#pragma once

#include <cstdint>
#include <string_view>

namespace logweed {

// A word from a line (a weekday or month name), truncated: only
// three-letter names can match anyway.
struct ShortWord {
  static constexpr std::size_t kRoom = 15;
  char text[kRoom] = {};
  std::uint8_t len = 0;  // characters kept
  bool longer = false;   // the word had more than kRoom characters

  [[nodiscard]] std::string_view view() const { return std::string_view(text, len); }
  void assign(std::string_view word);
  friend bool operator==(const ShortWord& a, const ShortWord& b) {
    return a.longer == b.longer && a.view() == b.view();
  }
};

struct ScannedDate {
  int day = 0;
  int month = 0;           // D'Bridge: as written; others: month_name's number (0 if invalid)
  int year = 0;            // as written: years since 1900, two digits or four
  bool year_read = false;  // some line has supplied the year; until then it is 0
  ShortWord month_name;
  ShortWord weekday;

  friend bool operator==(const ScannedDate&, const ScannedDate&) = default;
};

// The bytes [from, to) of the line that one scan read; of the rest it
// depends only on the line being at least `to` bytes long. Any line with
// the same bytes there scans identically (same result, same fields set), so
// a run of lines sharing a date need not be scanned one by one. A scan that
// hit the end of the line also depends on the length, so it reports an
// empty reach (to == 0).
struct ScanReach {
  std::size_t from = 0;
  std::size_t to = 0;
};

using ScanFn = int (*)(std::string_view line, ScannedDate& date);
using ReachingScanFn = int (*)(std::string_view line, ScannedDate& date, ScanReach& reach);

// The variant of scan that also reports its reach; nullptr for an unknown
// scanner.
ReachingScanFn scanner_with_reach(ScanFn scan);

// The byte that the body of every line the scan can change the date with
// starts with (the header-line formats' dashes); 0 when any line may.
char date_lead_byte(ScanFn scan);

// "MM/DD/YY..." : month, day, year. Fully dated at 3.
int scan_dbridge(std::string_view line, ScannedDate& date);
// "----------  Www DD Mmm YY..." : weekday, day, month name, year. Fully dated at 4.
int scan_frontdoor(std::string_view line, ScannedDate& date);
// "C DD Mmm ..." : two characters skipped, then day and month name. Fully dated at 2.
int scan_binkley(std::string_view line, ScannedDate& date);
// "----------  DD-Mmm-YYYY..." : day, month name up to the next dash, year. Fully dated at 3.
int scan_ezycom(std::string_view line, ScannedDate& date);

}  // namespace logweed
