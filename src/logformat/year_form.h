// The forms of the years a log's lines write, so that the program's own
// entries can write theirs as the log's last dated line before them does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "logformat/date_scan.h"
#include "logformat/lines_from_the_end.h"

namespace logweed {

enum class YearForm : std::uint8_t {
  SinceNineteenHundred,  // 93, 100, 127
  TwoDigits,             // 93, 00, 27: mailers mended for the year 2000
  Full,                  // 1993, 2027
};

// The form of a year as a line wrote it: from 1000 on in full, 100 to 999
// years since 1900, 0 to 79 two digits. 80 to 99 are 1980 to 1999 as years
// since 1900 and as two digits alike, so they keep the usual form, or two
// digits where that is in full; any other number keeps the usual form.
YearForm year_form_of(int written, YearForm usual);

// A four-digit year in a form: 2027 as "127", "27" or "2027".
std::string year_in_form(int year, YearForm form);

// A D'Bridge line's time stamp has hundredths: "01/03/27 19:06:08.12  ...".
bool time_has_hundredths(std::string_view dbridge_body);

// The last line of the log's bytes [from, end) that writes a year, read
// from the end up: its date, and whether its time stamp has hundredths.
struct YearLine {
  ScannedDate date;
  bool hundredths = false;
};
std::optional<YearLine> last_line_with_a_year(ScanFn scan, const ReadAt& read, std::uint64_t from, std::uint64_t end,
                                              std::size_t block_size, std::size_t first_piece);

}  // namespace logweed
