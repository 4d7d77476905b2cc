// The generator's command line, read into one record. No I/O here.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace genlog {

enum class LogKind { DB, FD, RA, TS, FM, TI, EZ, BK };
enum class LineEnds { CrLf, Lf, Mixed };
// How header and D'Bridge dates write the year: years since 1900 (126), two
// digits (26) or in full (2026).
enum class YearForm { Default, Since1900, TwoDigits, Full };

struct Date {
  int year = 0;
  int month = 0;  // 1 to 12
  int day = 0;
  friend bool operator==(const Date&, const Date&) = default;
};

struct Options {
  LogKind kind = LogKind::BK;
  int days = 30;
  Date end;  // the last day of the log
  std::uint64_t size = 1u << 20;
  int gaps = 0;
  std::uint64_t seed = 1;
  LineEnds line_ends = LineEnds::CrLf;
  bool ctrl_z = false;
  double long_lines_percent = 0;
  YearForm year_form = YearForm::Default;
  std::string output;  // empty: standard output
};

struct ParseResult {
  Options options;
  bool help = false;
  std::string error;  // empty when the command line is good
};

// Reads the arguments after the program name. today fills --end when it is
// not given.
ParseResult parse_options(const std::vector<std::string>& args, const Date& today);

const char* usage_text();
const char* kind_code(LogKind kind);

// Days since 1 January 1970 and back (the proleptic Gregorian calendar).
std::int64_t days_from_civil(const Date& d);
Date civil_from_days(std::int64_t days);
bool is_valid_date(const Date& d);

}  // namespace genlog
