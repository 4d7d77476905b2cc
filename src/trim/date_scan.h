// Reading the date at the start of a log line, one scanner per log family.
//
// Each scanner reads the fields in the order the line writes them and stops
// at the first character that does not fit; the fields it did not reach
// keep the values of the last dated line, so a run of lines shares one
// state. The result is the number of fields converted: a line is dated when
// it is at least 1, and fully dated when it equals the family's field count.
#pragma once

#include <cstdint>
#include <string_view>

// A word as a line wrote it (a weekday or month name), kept short: only the
// three-letter names can ever match.
struct ShortWord {
  static constexpr std::size_t kRoom = 15;
  char text[kRoom] = {};
  std::uint8_t len = 0;   // characters kept
  bool longer = false;    // the word had more than kRoom characters

  std::string_view view() const { return std::string_view(text, len); }
  void assign(std::string_view word);
  friend bool operator==(const ShortWord& a, const ShortWord& b) {
    return a.longer == b.longer && a.view() == b.view();
  }
};

struct ScannedDate {
  int day = 0;
  int month = 0;  // D'Bridge: as written; the others: the number of month_name (0 if none)
  int year = 0;   // as written: years since 1900, two digits or in full
  bool year_read = false;  // a line has given the year; before that it is the date zero
  ShortWord month_name;
  ShortWord weekday;

  friend bool operator==(const ScannedDate&, const ScannedDate&) = default;
};

// What one scan looked at: the bytes from..to of the line, and of the rest
// only that the line is at least to bytes long. A line that holds the same
// bytes there scans alike, with the same result and the same fields set, so
// a run of lines that share their date need not be scanned one by one. A
// scan that ran into the line's end depends on the length too: it reaches
// nothing (to == 0).
struct ScanReach {
  std::size_t from = 0;
  std::size_t to = 0;
};

using ScanFn = int (*)(std::string_view line, ScannedDate& date);
using ReachingScanFn = int (*)(std::string_view line, ScannedDate& date, ScanReach& reach);

// The same scanner telling its reach too; nullptr for one it does not know.
ReachingScanFn scanner_with_reach(ScanFn scan);

// "MM/DD/YY..." : month, day, year. Fully dated at 3.
int scan_dbridge(std::string_view line, ScannedDate& date);
// "----------  Www DD Mmm YY..." : weekday, day, month name, year. Fully dated at 4.
int scan_frontdoor(std::string_view line, ScannedDate& date);
// "C DD Mmm ..." : two characters passed over, then day and month name. Fully dated at 2.
int scan_binkley(std::string_view line, ScannedDate& date);
// "----------  DD-Mmm-YYYY..." : day, month name up to the next dash, year. Fully dated at 3.
int scan_ezycom(std::string_view line, ScannedDate& date);
